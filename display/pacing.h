#pragma once
// Holds the frame loop at 60 passes per second, whatever the display's refresh rate and
// whether or not its present waits for the retrace.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/system.h"

namespace pelk {

class FramePacer {
 public:
  static constexpr double kPeriod = 1.0 / 60.0;

  // `snap` > 0 where the present itself waits for a 60 Hz retrace: a present that returns
  // within `snap` of its deadline moves the schedule onto the display's own beat instead of
  // sleeping against it. 0 keeps a pure clock schedule.
  explicit FramePacer(double snap = 0) : snap_(snap) {}

  // Runs `present`, then sleeps to the next deadline. Deadlines are absolute: base + n / 60,
  // so no drift builds up. A pass more than one frame late re-bases the schedule on now,
  // so a stall is never followed by a burst of catch-up frames.
  //
  // Frames give way, never passes: a present that would end after the next pass is due (by
  // what presents have cost lately) is dropped, so the game keeps 60 passes a second on a
  // display slower than that. One present in kMaxDropped + 1 is made whatever it costs.
  template <typename Present>
  void frame(Clock& clock, Present&& present) {
    if (!started_) {
      started_ = true;
      base_ = clock.now();
      n_ = 0;
    }
    ++n_;
    const double deadline = base_ + static_cast<double>(n_) * kPeriod;
    const double start = clock.now();
    if (start + cost_ <= deadline + kPeriod || dropped_ >= kMaxDropped) {
      present();
      cost_ = std::max(clock.now() - start, cost_ * kForget);
      dropped_ = 0;
    } else {
      cost_ *= kForget;  // a present slow once is tried again soon
      ++dropped_;
    }
    const double now = clock.now();
    const bool late = now > deadline + kPeriod;
    const bool clockJumped = now < deadline - 2 * kPeriod;
    const bool onBeat = snap_ > 0 && std::abs(now - deadline) <= snap_;
    if (late || clockJumped || onBeat || !std::isfinite(now) || !std::isfinite(cost_)) {
      base_ = now;
      n_ = 0;
      if (!std::isfinite(cost_)) cost_ = 0;
      return;
    }
    if (now < deadline) clock.sleepUntil(deadline);
  }

  static constexpr int kMaxDropped = 3;

 private:
  static constexpr double kForget = 0.75;  // how fast a slow present's cost is forgotten

  double snap_;
  double cost_ = 0;  // what a present costs lately, in seconds
  int dropped_ = 0;  // presents dropped in a row
  bool started_ = false;
  double base_ = 0;
  std::int64_t n_ = 0;
};

}  // namespace pelk
