#include "passclock.h"

#include <cmath>

namespace pelk {

bool PassClock::due(double now) {
  if (!std::isfinite(now)) return false;
  if (!started_) {
    started_ = true;
    base_ = now;
    n_ = 1;
    return true;
  }
  const double deadline = base_ + static_cast<double>(n_) * kPeriod;
  if (now < deadline - kEarly) {
    // Before the next deadline; a clock that went back by more than a period starts again.
    if (now < deadline - 2 * kPeriod) {
      base_ = now;
      n_ = 1;
      return true;
    }
    return false;
  }
  if (now > deadline + kPeriod) {
    base_ = now;
    n_ = 1;
    return true;
  }
  ++n_;
  return true;
}

}  // namespace pelk
