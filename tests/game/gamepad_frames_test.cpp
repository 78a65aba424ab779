// A controller and the keyboard driving whole games through the real frame loop: SDL's virtual
// controller, hot-plugged, and key events, read through the desktop's own Keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "headless/runner.h"
#include "input/keyboard.h"
#include "platform/keycodes.h"

namespace pelk {
namespace {

// One pass's controller: the buttons held and the left stick.
struct Pad {
  std::vector<SDL_GameControllerButton> held;
  Sint16 leftX = 0;
};
constexpr auto kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;

class GamepadFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    plug();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    focus.window.windowID = kWindow;
    keyboard.handle(focus, kWindow);
  }
  void TearDown() override {
    keyboard.closeControllers();
    unplug();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void plug() {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    joystick = SDL_JoystickOpen(index);  // the test's own handle, to set the inputs
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
  }
  void unplug() {
    if (joystick == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

  void set(const Pad& pad) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      bool on = false;
      for (auto h : pad.held) on = on || h == b;
      SDL_JoystickSetVirtualButton(joystick, b, on ? 1 : 0);
    }
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, pad.leftX);
  }

  // What the desktop's pump and key snapshot do, in the yield of a pass.
  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) keyboard.handle(e, kWindow);
  }
  void snapshot(HeadlessRunner& r) {
    pump();
    keyboard.sample(r.system.keys);
  }
  // A key event of the game window, as the window system sends it.
  static void key(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = kWindow;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  HeadlessRunner::End play(HeadlessRunner& r, const std::vector<Pad>& perPass) {
    return r.run([&](long pass) {
      if (pass > static_cast<long>(perPass.size())) return false;
      set(perPass[static_cast<std::size_t>(pass - 1)]);
      snapshot(r);
      return true;
    });
  }

  static constexpr Uint32 kWindow = 7;  // the game window's SDL id
  Keyboard keyboard;
  SDL_Joystick* joystick = nullptr;
};

const Pad rest{}, right{{kRight}}, left{{kLeft}};

TEST_F(GamepadFrames, PushUpsAndNoise) {
  struct Case {
    const char* what;
    std::vector<Pad> passes;
    double pushcount;
    int pose;
  };
  const Case cases[] = {
      {"D-pad right, then left", {rest, right, left, left, rest}, 1, 2},
      {"stick right, then left", {rest, {{}, 32767}, {{}, -32768}}, 1, 2},
      {"D-pad and stick right together, then left", {rest, {{kRight}, 20000}, left}, 1, 2},
      {"three D-pad push-ups", {right, left, rest, right, left, right, rest, left}, 3, 2},
      {"stick noise inside the dead zone",
       {rest,
        {{}, kStickDeadZone},
        {{}, -kStickDeadZone},
        {{}, 3000},
        {{}, -7000},
        {{}, kStickDeadZone},
        {{}, -kStickDeadZone}},
       0,
       1},
      {"left alone first: nothing", {rest, left, rest, left}, 0, 2},
      {"shoulder held while left is pressed",
       {right, {{kLeft, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}}},
       0,
       2},
  };
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    r.text1 = "0";
    EXPECT_EQ(play(r, c.passes), HeadlessRunner::End::Running) << c.what;
    EXPECT_EQ(keyboard.controllers(), 1u) << c.what << ": the controller is opened once";
    EXPECT_EQ(r.game.st.pushcount, c.pushcount) << c.what;
    EXPECT_EQ(r.game.st.pose, c.pose) << c.what;
  }
}

TEST_F(GamepadFrames, ShoulderGlidesFastAndStartLeaves) {
  HeadlessRunner r{PELK_SOURCE_DIR};
  std::vector<int> steps;
  r.onPassEnd = [&] { steps.push_back(r.game.st.movestep); };
  const Pad shoulder{{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}}, start{{SDL_CONTROLLER_BUTTON_START}};
  EXPECT_EQ(play(r, {shoulder, rest, shoulder, start, rest}), HeadlessRunner::End::Quit);
  EXPECT_EQ(steps, (std::vector<int>{40, 10, 40})) << "the pass that leaves ends before its end";
  EXPECT_EQ(r.passes(), 4);
  EXPECT_TRUE(r.system.started.empty());
}

TEST_F(GamepadFrames, UnpluggedMidGameThenPluggedAgain) {
  HeadlessRunner r{PELK_SOURCE_DIR};
  r.text1 = "0";
  std::vector<int> poses;
  r.onPassEnd = [&] { poses.push_back(r.game.st.pose); };
  const auto end = r.run([&](long pass) {
    // Pulled out while D-pad right is held: a Right that stuck would turn the keyboard's Left
    // of pass 4 into a push-up and leave the pose at 1.
    if (pass == 3) unplug();
    if (pass == 5) plug();
    if (joystick != nullptr) set(pass == 2 || pass == 6 ? right : pass == 7 ? left : rest);
    snapshot(r);
    if (pass == 3) r.system.keys[30] = 0x80;  // A on the keyboard
    if (pass == 4) {
      EXPECT_EQ(keyboard.controllers(), 0u);
      r.system.keys[203] = 0x80;  // Left on the keyboard
    }
    return pass <= 7;
  });
  EXPECT_EQ(end, HeadlessRunner::End::Running);
  EXPECT_EQ(poses, (std::vector<int>{1, 1, 1, 2, 2, 1, 2}));
  EXPECT_EQ(r.game.st.pushcount, 1) << "only the push-up after plugging in again";
  EXPECT_EQ(keyboard.controllers(), 1u);
}

TEST_F(GamepadFrames, TapsShorterThanAPassCount) {
  struct Case {
    const char* what;
    Pad tapped;
  };
  const Case cases[] = {{"D-pad", left}, {"stick", {{}, -30000}}};
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    r.text1 = "0";
    const auto end = r.run([&](long pass) {
      set(pass == 1 ? right : rest);
      if (pass == 2) {  // Left pressed and let go again before the pass samples the controller
        set(c.tapped);
        pump();
        set(rest);
      }
      snapshot(r);
      return pass <= 3;
    });
    EXPECT_EQ(end, HeadlessRunner::End::Running) << c.what;
    EXPECT_EQ(r.game.st.pushcount, 1) << c.what;
    EXPECT_EQ(r.game.st.pose, 2) << c.what;
  }
}

// Left held long enough to repeat (or the stick held left with a wobble), then Left let go and
// Right pressed within one pass, then Left again: a repeat or a wobble is no press, so the pass
// of Right reads Right alone and the last Left makes a push-up.
TEST_F(GamepadFrames, HeldKeysAndSticksArePressedOnce) {
  struct Case {
    const char* what;
    std::function<void(long pass)> before;  // the events before pass `pass` samples
  };
  const Case cases[] = {
      {"keyboard, auto-repeat",
       [](long pass) {
         if (pass == 1) key(SDL_SCANCODE_LEFT, true);
         if (pass >= 2 && pass <= 90) key(SDL_SCANCODE_LEFT, true, true);
         if (pass == 91) {
           key(SDL_SCANCODE_LEFT, true, true);
           key(SDL_SCANCODE_LEFT, false);
           key(SDL_SCANCODE_RIGHT, true);
         }
         if (pass == 92) {
           key(SDL_SCANCODE_RIGHT, false);
           key(SDL_SCANCODE_LEFT, true);
         }
         if (pass == 93) key(SDL_SCANCODE_LEFT, false);  // for the next case
       }},
      {"stick, a wobble before the flick",
       [this](long pass) {
         if (pass == 1) set({{}, -30000});
         if (pass == 91) {
           set({{}, -29000});
           pump();
           set({{}, 30000});
         }
         if (pass == 92) set({{}, -30000});
       }},
  };
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    r.text1 = "0";
    std::vector<std::set<int>> reads;
    const auto end = r.run([&](long pass) {
      c.before(pass);
      snapshot(r);
      std::set<int> down;
      for (int k : {DIK_LEFT, DIK_RIGHT}) {
        if (r.system.keys[static_cast<std::size_t>(k)] != 0) down.insert(k);
      }
      reads.push_back(down);
      return pass <= 92;
    });
    EXPECT_EQ(end, HeadlessRunner::End::Running) << c.what;
    ASSERT_EQ(reads.size(), 93u) << c.what;
    EXPECT_EQ(reads[90], std::set<int>{DIK_RIGHT}) << c.what << ": the pass of Right";
    EXPECT_EQ(reads[91], std::set<int>{DIK_LEFT}) << c.what << ": the last pass";
    EXPECT_EQ(r.game.st.pushcount, 1) << c.what;
    EXPECT_EQ(r.game.st.pose, 2) << c.what;
  }
}

}  // namespace
}  // namespace pelk
