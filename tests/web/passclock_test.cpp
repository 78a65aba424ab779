#include "web/passclock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace pelk {
namespace {

// Passes run over `seconds` of a browser calling the loop `hz` times a second, each call up to
// `jitter` seconds off its beat (alternately early and late).
std::int64_t passesAt(double hz, double seconds, double jitter = 0) {
  PassClock clock;
  std::int64_t passes = 0;
  const auto calls = static_cast<std::int64_t>(std::llround(hz * seconds));
  for (std::int64_t i = 0; i < calls; ++i) {
    const double off = (i % 2 == 0 ? -jitter : jitter);
    if (clock.due(100.0 + static_cast<double>(i) / hz + off)) ++passes;
  }
  return passes;
}

TEST(PassClock, SixtyPassesASecondWhateverTheRefresh) {
  const struct {
    double hz, jitter;
  } cases[] = {{60, 0},      {60, 0.002}, {59.94, 0}, {75, 0}, {120, 0},
               {120, 0.001}, {144, 0},    {165, 0},   {240, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << c.jitter);
    const std::int64_t passes = passesAt(c.hz, 10, c.jitter);
    // A display slower than 60 Hz gives one pass a call; a faster one 60 a second.
    const double expected = std::min(c.hz, 60.0) * 10;
    EXPECT_NEAR(static_cast<double>(passes), expected, 2);
  }
}

TEST(PassClock, NoBurstAfterAHiddenTab) {
  PassClock clock;
  double t = 50;
  for (int i = 0; i < 60; ++i, t += 1.0 / 60) clock.due(t);
  // The browser stops calling for 5 s, then calls at 60 Hz again: one pass a call, no catch-up.
  t += 5;
  int passes = 0;
  for (int i = 0; i < 60; ++i, t += 1.0 / 60) passes += clock.due(t) ? 1 : 0;
  EXPECT_EQ(passes, 60);
  // Several calls at the same moment right after the gap run one pass only.
  t += 3;
  EXPECT_TRUE(clock.due(t));
  EXPECT_FALSE(clock.due(t));
  EXPECT_FALSE(clock.due(t + 0.001));
}

TEST(PassClock, AClockThatGoesBackOrIsNotFinite) {
  PassClock clock;
  EXPECT_FALSE(clock.due(NAN));
  EXPECT_TRUE(clock.due(10));
  EXPECT_FALSE(clock.due(10.005));
  EXPECT_TRUE(clock.due(2));  // far behind the schedule: it starts again from there
  EXPECT_FALSE(clock.due(2.001));
  EXPECT_TRUE(clock.due(2 + 1.0 / 60));
  EXPECT_FALSE(clock.due(INFINITY));
}

}  // namespace
}  // namespace pelk
