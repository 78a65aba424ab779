#pragma once
// When the page's frame loop runs a pass: 60 passes a second from absolute time, whatever the
// rate at which the browser calls the loop (its display's refresh: 60, 120, 144 Hz ...).
#include <cstdint>

namespace pelk {

class PassClock {
 public:
  static constexpr double kPeriod = 1.0 / 60.0;
  // A call this close before a pass's deadline runs it: the browser's calls on a 60 Hz display
  // jitter around the deadlines, and one that comes a little early must not wait a whole
  // refresh.
  static constexpr double kEarly = kPeriod / 4;

  // Whether a pass is due at `now` (seconds on a monotonic clock). Deadlines are
  // base + n / 60, so no drift builds up; at most one pass runs a call, and a call more than a
  // period late (a hidden tab, a stall) starts the schedule again from now rather than
  // catching up with a burst of passes.
  bool due(double now);

 private:
  bool started_ = false;
  double base_ = 0;
  std::int64_t n_ = 0;  // passes run since base_
};

}  // namespace pelk
