// Controller states as keys of the snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "input/gamepad.h"

namespace pelk {
namespace {

// Lists the indexes of the nonzero entries in rising order, so the lists it is compared with must
// be sorted too, as {29, 30, 205} is. It accepts any nonzero value as down; tests that care about
// the exact byte check for 0x80 themselves.
std::vector<int> keysDown(const KeyState& keys) {
  std::vector<int> down;
  for (int i = 0; i < 256; ++i) {
    if (keys[static_cast<std::size_t>(i)] != 0) down.push_back(i);
  }
  return down;
}

TEST(PadKeys, EachInputReadsAsItsKey) {
  struct Case {
    const char* what;
    PadState pad;
    std::vector<int> want;
  };
  // Builds a state in which only the named inputs differ from a default PadState, so a row's
  // expected keys come from those inputs alone.
  const auto pad = [](auto set) {
    PadState p;
    set(p);
    return p;
  };
  // The edge rows fix the comparison as strict on both sides: a stick at exactly kStickDeadZone
  // gives no key, one unit further gives 205, and the same holds for 203 on the negative side.
  const Case cases[] = {
      {"nothing held", {}, {}},
      {"D-pad right", pad([](PadState& p) { p.dpadRight = true; }), {205}},
      {"D-pad left", pad([](PadState& p) { p.dpadLeft = true; }), {203}},
      {"stick full right", pad([](PadState& p) { p.leftX = 32767; }), {205}},
      {"stick full left", pad([](PadState& p) { p.leftX = -32768; }), {203}},
      {"stick just past the dead zone, right",
       pad([](PadState& p) { p.leftX = kStickDeadZone + 1; }),
       {205}},
      {"stick just past the dead zone, left",
       pad([](PadState& p) { p.leftX = -kStickDeadZone - 1; }),
       {203}},
      {"stick at the dead zone's edge, right",
       pad([](PadState& p) { p.leftX = kStickDeadZone; }),
       {}},
      {"stick at the dead zone's edge, left",
       pad([](PadState& p) { p.leftX = -kStickDeadZone; }),
       {}},
      {"D-pad and stick right: one key",
       pad([](PadState& p) {
         p.dpadRight = true;
         p.leftX = 30000;
       }),
       {205}},
      {"D-pad left, stick right: both arrows",
       pad([](PadState& p) {
         // The D-pad and the stick are read independently: neither overrides the other, so
         // opposite directions put both 203 and 205 in the snapshot.
         p.dpadLeft = true;
         p.leftX = 30000;
       }),
       {203, 205}},
      {"left shoulder", pad([](PadState& p) { p.leftShoulder = true; }), {29}},
      {"right shoulder", pad([](PadState& p) { p.rightShoulder = true; }), {29}},
      {"both shoulders: one key",
       pad([](PadState& p) { p.leftShoulder = p.rightShoulder = true; }),
       {29}},
      {"Back", pad([](PadState& p) { p.back = true; }), {1}},
      {"Start", pad([](PadState& p) { p.start = true; }), {1}},
      {"Back and Start: one key", pad([](PadState& p) { p.back = p.start = true; }), {1}},
  };
  for (const Case& c : cases) {
    // Each case needs an empty snapshot because addPadKeys leaves keys that are already down. With
    // a shared one, the 205 of "D-pad right" would still be there for "D-pad left".
    KeyState keys{};
    addPadKeys(c.pad, keys);
    EXPECT_EQ(keysDown(keys), c.want) << c.what;
    for (int k : c.want) EXPECT_EQ(keys[static_cast<std::size_t>(k)], 0x80) << c.what;
  }
}

TEST(PadKeys, KeyboardKeysStayAndAKeyHeldOnBothIsOneKey) {
  KeyState keys{};
  keys[205] = 0x80;  // Right held on the keyboard
  keys[30] = 0x80;   // A
  PadState pad;
  pad.dpadRight = true;
  pad.leftShoulder = true;
  addPadKeys(pad, keys);
  // 29 comes from the shoulder, 30 from the keyboard alone, and 205 from both; holding it twice
  // must leave the plain 0x80.
  EXPECT_EQ(keysDown(keys), (std::vector<int>{29, 30, 205}));
  EXPECT_EQ(keys[205], 0x80);
}

// Checks the code that handle returns for a single event: the key that the event presses, or 0
// when it presses none. A button release is therefore 0, even for a button that has a key.
TEST(PadKeys, EventsPressTheKeysOfWhatGoesDown) {
  struct Case {
    const char* what;
    Uint32 type;
    int control;  // button or axis
    // Read for axis rows only; button rows leave it at 0.
    Sint16 value;
    int want;
  };
  const Case cases[] = {
      {"D-pad right down", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 205},
      {"D-pad left down", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 203},
      {"left shoulder down", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, 29},
      {"right shoulder down", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, 29},
      {"Back down", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_BACK, 0, 1},
      {"Start down", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START, 0, 1},
      {"A down: not used", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A, 0, 0},
      {"D-pad up down: not used", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0},
      {"D-pad right up", SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 0},
      {"stick right", SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX, 20000, 205},
      {"stick left", SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX, -32768, 203},
      {"stick in the dead zone", SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX,
       kStickDeadZone, 0},
      {"stick up: not used", SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTY, 30000, 0},
      {"right stick: not used", SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_RIGHTX, 30000, 0},
  };
  // One object takes all the rows in order, so the stick rows follow one another: right at 20000,
  // then left at -32768, then back into the dead zone.
  Gamepads pads;
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    // SDL_Event is a union, so only the member that belongs to the type is filled in; writing the
    // other as well would overwrite the same bytes.
    if (c.type == SDL_CONTROLLERAXISMOTION) {
      e.caxis.axis = static_cast<Uint8>(c.control);
      e.caxis.value = c.value;
    } else {
      e.cbutton.button = static_cast<Uint8>(c.control);
    }
    EXPECT_EQ(pads.handle(e), c.want) << c.what;
  }
  // None of the events announced a device, so no controller may be counted as open; the keys above
  // came from the events alone.
  EXPECT_EQ(pads.count(), 0u);
}

}  // namespace
}  // namespace pelk
