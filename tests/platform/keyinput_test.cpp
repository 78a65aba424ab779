#include "platform/keyinput.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/keycodes.h"

namespace pelk {
namespace {

std::set<int> downIn(const KeyState& s) {
  std::set<int> down;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 0) down.insert(static_cast<int>(i));
  }
  return down;
}

// What the event pump hands the keyboard between two samples.
struct Ev {
  enum Kind { kDown, kRepeat, kUp, kFocusLost, kFocusGained, kPadTap } kind;
  int code = 0;
};
Ev down(int k) {
  return {Ev::kDown, k};
}
Ev repeat(int k) {
  return {Ev::kRepeat, k};
}
Ev up(int k) {
  return {Ev::kUp, k};
}
Ev tap(int k) {
  return {Ev::kPadTap, k};
}
const Ev kLost{Ev::kFocusLost};
const Ev kGained{Ev::kFocusGained};

void feed(KeyInput& in, const Ev& e) {
  const auto code = static_cast<std::uint8_t>(e.code);
  switch (e.kind) {
    case Ev::kDown:
      in.keyDown(code, false);
      break;
    case Ev::kRepeat:
      in.keyDown(code, true);
      break;
    case Ev::kUp:
      in.keyUp(code);
      break;
    case Ev::kFocusLost:
      in.setFocus(false);
      break;
    case Ev::kFocusGained:
      in.setFocus(true);
      break;
    case Ev::kPadTap:
      in.tap(code);
      break;
  }
}

// One pass: the events before its sample, the controllers' held keys, what the sample reads.
struct Pass {
  std::vector<Ev> events;
  std::set<int> reads;
  std::set<int> pads = {};
};

constexpr int L = DIK_LEFT, R = DIK_RIGHT, kEsc = DIK_ESCAPE, kAlt = DIK_LMENU, kEnter = DIK_RETURN,
              kCtrl = DIK_LCONTROL;

// Runs the passes on a keyboard whose window has the focus at first.
void expectReads(const char* name, const std::vector<Pass>& passes) {
  KeyInput in;
  in.setFocus(true);
  int n = 0;
  for (const Pass& p : passes) {
    ++n;
    for (const Ev& e : p.events) feed(in, e);
    KeyState pads{};
    for (int k : p.pads) pads[static_cast<std::size_t>(k)] = 0x80;
    KeyState sample;
    sample.fill(0x11);  // every byte is written
    in.sample(sample, pads);
    EXPECT_EQ(downIn(sample), p.reads) << name << ", pass " << n;
    for (std::uint8_t b : sample) ASSERT_TRUE(b == 0 || b == 0x80) << name;
  }
}

TEST(KeyInput, EachSampleReadsHeldKeysAndEveryRealPressOnce) {
  const struct {
    const char* name;
    std::vector<Pass> passes;
  } cases[] = {
      {"nothing pressed", {{{}, {}}}},
      {"Escape tapped between two samples", {{{down(kEsc), up(kEsc)}, {kEsc}}, {{}, {}}}},
      {"a held key reads down until it is released",
       {{{down(R)}, {R}}, {{}, {R}}, {{up(R)}, {}}, {{}, {}}}},
      {"Right and Left both tapped in one pass",
       {{{down(R), up(R), down(L), up(L)}, {L, R}}, {{}, {}}}},
      {"a tap of Left while Right is held", {{{down(R)}, {R}}, {{down(L), up(L)}, {L, R}}}},
      {"the same key tapped twice in one pass",
       {{{down(L), up(L), down(L), up(L)}, {L}}, {{}, {}}}},
      {"a key with no code is no key", {{{down(0), up(0)}, {}}}},
      {"extended and top codes", {{{down(157), up(157), down(255), up(255)}, {157, 255}}}},
      {"a key released and down again reads down in both passes",
       {{{down(kCtrl), up(kCtrl)}, {kCtrl}}, {{down(kCtrl)}, {kCtrl}}, {{up(kCtrl)}, {}}}},
      // Left held long enough to repeat, then Left up and Right down in one interval: the
      // repeat is no press, so Left reads up and the next Left makes the push-up.
      {"an auto-repeat is not a press",
       {{{down(L)}, {L}},
        {{repeat(L), repeat(L)}, {L}},
        {{repeat(L), up(L), down(R)}, {R}},
        {{up(R), down(L)}, {L}}}},
      {"a repeat of a key already up presses nothing", {{{repeat(L)}, {}}}},
      // Two physical keys with one code (the ISO and ANSI backslash): down while either is.
      {"one code held by two keys", {{{down(43), down(43), up(43)}, {43}}, {{up(43)}, {}}}},
      {"a release without a press changes nothing", {{{up(R), down(R)}, {R}}, {{}, {R}}}},
      {"the controllers' keys are held keys", {{{}, {R, kCtrl}, {R, kCtrl}}, {{}, {}}}},
      {"a controller's tap reads once", {{{tap(L)}, {L}}, {{}, {}}}},
  };
  for (const auto& c : cases) expectReads(c.name, c.passes);
}

// Without the focus nothing is held, so no key sticks; a press made while the window had the
// focus is still read once, however the focus change and the sample interleave (Alt+Enter's
// keys, then the focus flickering as the window leaves full screen).
TEST(KeyInput, FocusLossLetsGoOfHeldKeysButKeepsPresses) {
  const struct {
    const char* name;
    std::vector<Pass> passes;
  } cases[] = {
      {"Alt+Enter, then the focus goes before the sample",
       {{{down(kAlt), down(kEnter), kLost}, {kAlt, kEnter}}, {{}, {}}}},
      {"Alt+Enter, the focus goes and comes back before the sample",
       {{{down(kAlt), down(kEnter), kLost, kGained}, {kAlt, kEnter}}, {{}, {}}}},
      {"a held key reads up without the focus and stays up after",
       {{{down(R)}, {R}}, {{kLost}, {}}, {{kGained}, {}}, {{up(R)}, {}}}},
      {"the key still held when the focus returns is pressed again by the window system",
       {{{down(R), kLost}, {R}}, {{kGained, down(R)}, {R}}, {{}, {R}}}},
      {"the controllers read up without the focus", {{{kLost}, {}, {R}}, {{kGained}, {R}, {R}}}},
      {"a controller's tap without the focus is dropped", {{{kLost, tap(L)}, {}}, {{}, {}}}},
  };
  for (const auto& c : cases) expectReads(c.name, c.passes);
}

}  // namespace
}  // namespace pelk
