/*
 * Plays short sequences of passes against a KeyLatch and compares what each sample reads with a
 * hand-written set of key codes. In a pass the key-downs go to the latch first, then apply()
 * merges them into a sample that holds just the device's state. A tap must therefore show in one
 * sample and be gone from the next, unless the device itself reports the key down.
 */
#include "platform/keylatch.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace pelk {
namespace {

KeyState keys(const std::set<int>& down) {
  KeyState s{};
  for (int k : down) s[static_cast<std::size_t>(k)] = 0x80;
  return s;
}

std::set<int> downIn(const KeyState& s) {
  std::set<int> down;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 0) down.insert(static_cast<int>(i));
  }
  return down;
}

// One pass: the key-downs the pump saw, the keys the device reports down at the sample, and
// what the sample must read.
struct Pass {
  // Codes may repeat, and 0 must have no effect.
  std::vector<int> keyDowns;
  std::set<int> held;
  std::set<int> reads;
};

TEST(KeyLatch, TapsBetweenSamplesReadAsDownOnce) {
  const struct {
    const char* name;
    std::vector<Pass> passes;
  } cases[] = {
      {"nothing pressed", {{{}, {}, {}}}},
      {"Escape tapped between two samples", {{{1}, {}, {1}}, {{}, {}, {}}}},
      {"a held key is as the device says",
       {{{205}, {205}, {205}}, {{}, {205}, {205}}, {{}, {}, {}}}},
      {"Right and Left both tapped in one pass", {{{205, 203}, {}, {203, 205}}, {{}, {}, {}}}},
      {"tap of Left while Right is held", {{{}, {205}, {205}}, {{203}, {205}, {203, 205}}}},
      {"the same key tapped twice in one pass", {{{203, 203}, {}, {203}}, {{}, {}, {}}}},
      {"a key with no code is no key", {{{0}, {}, {}}}},
      {"extended and top codes", {{{157, 255}, {}, {157, 255}}, {{}, {}, {}}}},
      {"a key released and down again reads down in both passes",
       {{{29}, {}, {29}}, {{29}, {29}, {29}}, {{}, {}, {}}}},
  };
  for (const auto& c : cases) {
    // One latch serves all passes of a case, so a tap that outlives its sample shows up in the
    // next: code 1 pressed in pass 1 reads {1}, then {}.
    KeyLatch latch;
    int n = 0;
    for (const Pass& p : c.passes) {
      for (int k : p.keyDowns) latch.keyDown(static_cast<std::uint8_t>(k));
      KeyState sample = keys(p.held);
      latch.apply(sample);
      EXPECT_EQ(downIn(sample), p.reads) << c.name << ", pass " << ++n;
      for (std::uint8_t b : sample) EXPECT_TRUE(b == 0 || b == 0x80) << c.name;
    }
  }
}

// Both presses are still pending when clear() runs, so the empty sample must come out of apply()
// still empty.
TEST(KeyLatch, ClearForgetsTapsWhenTheFocusGoes) {
  KeyLatch latch;
  latch.keyDown(1);
  latch.keyDown(203);
  latch.clear();
  KeyState sample = keys({});
  latch.apply(sample);
  EXPECT_EQ(downIn(sample), std::set<int>{});
}

}  // namespace
}  // namespace pelk
