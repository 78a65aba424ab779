// Flip holds the loop at 60 passes per second of clock time, whatever the present does.
#include "display/pacing.h"

#include <gtest/gtest.h>

#include "support.h"

namespace pelk::testing {
namespace {

class Pacing : public HeadlessDisplay {
 protected:
  void SetUp() override {
    HeadlessDisplay::SetUp();
    setUpDisplay();
    headlessScreen().onPresent = [this] { system.clock_.advance(presentBlocks); };
  }
  // One pass: the game's own work, then the flip; returns the clock time the pass took.
  double pass(double work = 0) {
    const double t0 = system.clock_.now();
    system.clock_.advance(work);
    primary->Flip(backbuffer.get(), 0);
    return system.clock_.now() - t0;
  }
  double presentBlocks = 0;
};

TEST_F(Pacing, SixHundredFlipsTakeTenSecondsWhateverThePresentBlocks) {
  struct Case {
    double present, work;
  };
  const Case cases[] = {
      {0, 0}, {1.0 / 144, 0}, {1.0 / 60, 0}, {0, 0.005}, {1.0 / 144, 0.009}, {1.0 / 240, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "present " << c.present << " work " << c.work);
    releasedisplay();
    setUpDisplay();
    presentBlocks = c.present;
    pass(c.work);  // the first flip starts the schedule
    const double start = system.clock_.now();
    for (int i = 0; i < 600; ++i) pass(c.work);
    EXPECT_NEAR(system.clock_.now() - start, 10.0, 1e-9);
  }
  EXPECT_EQ(headlessScreen().presented, 6 * 601);
}

// A present slower than a pass (27 ms, a software GL on Wayland) drops frames, not passes: 600
// passes still take ten seconds, and every frame that fits is shown. One far slower than two
// passes cannot keep the pace without a burst of passes after it; it still shows a frame every
// kMaxDropped + 1 passes, and the passes between take their own time.
TEST_F(Pacing, ASlowPresentDropsFramesNotPasses) {
  struct Case {
    double present;
    double seconds;  // for 600 passes
    int shownMin, shownMax;
  };
  const Case cases[] = {
      {0.027, 10.0, 299, 301},
      {0.020, 10.0, 499, 501},  // five of six fit
      {0.100, 150 * 0.1 + 450.0 / 60, 150, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present);
    releasedisplay();
    resetHeadlessScreen();
    setUpDisplay();
    headlessScreen().onPresent = [this] { system.clock_.advance(presentBlocks); };
    presentBlocks = c.present;
    const double start = system.clock_.now();
    for (int i = 0; i < 600; ++i) pass();
    const double took = system.clock_.now() - start;
    EXPECT_NEAR(took, c.seconds, FramePacer::kPeriod);
    EXPECT_GE(headlessScreen().presented, c.shownMin);
    EXPECT_LE(headlessScreen().presented, c.shownMax);
  }
}

TEST_F(Pacing, AStallIsFollowedByNoBurst) {
  for (int i = 0; i < 60; ++i) pass();
  const double stalled = pass(1.0);  // a pass that took a whole second
  EXPECT_NEAR(stalled, 1.0, 1e-9);   // the flip after it does not sleep...
  for (int i = 0; i < 120; ++i) {
    EXPECT_NEAR(pass(), 1.0 / 60, 1e-9) << "pass " << i << " after the stall";  // ...nor hurry
  }
}

TEST_F(Pacing, APassLateByLessThanAFrameIsMadeUpByTheNext) {
  for (int i = 0; i < 10; ++i) pass();
  const double start = system.clock_.now();
  EXPECT_NEAR(pass(0.025), 0.025, 1e-9);        // late by 1/120 s: no sleep
  EXPECT_NEAR(pass(), 2.0 / 60 - 0.025, 1e-9);  // the schedule holds
  EXPECT_NEAR(system.clock_.now() - start, 2.0 / 60, 1e-9);
}

// Where the retrace itself beats at about 60 Hz, the display's beat leads.
TEST(FramePacer, FollowsA60HzRetraceAndStillSleepsWhenThePresentDoesNot) {
  struct Case {
    double present;
    double total;
    bool sleeps;
  };
  const Case cases[] = {
      {1.0 / 59.94, 600 / 59.94, false},
      {1.0 / 60.05, 600 / 60.05, false},
      {0, 10.0, true},  // a hidden window's present returns at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present);
    FakeClock clock;
    FramePacer pacer(0.004);
    for (int i = 0; i < 600; ++i) pacer.frame(clock, [&] { clock.advance(c.present); });
    EXPECT_NEAR(clock.now(), c.total, 1e-6);
    EXPECT_EQ(clock.slept() > 0, c.sleeps);
  }
}

}  // namespace
}  // namespace pelk::testing
