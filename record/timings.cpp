#include "timings.h"

#include <algorithm>
#include <cmath>

namespace pelk {

void Timings::add(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // NaN too
  min_ = count_ == 0 ? seconds : std::min(min_, seconds);
  max_ = count_ == 0 ? seconds : std::max(max_, seconds);
  ++count_;
  const double at = seconds <= kLeast ? 0 : std::log(seconds / kLeast) / std::log(kStep);
  bins_[static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(kBins - 1)))] += 1;
}

double Timings::median() const {
  if (count_ == 0) return 0;
  const std::int64_t middle = count_ / 2;  // the elements before it
  std::int64_t before = 0;
  for (std::size_t bin = 0; bin < bins_.size(); ++bin) {
    before += bins_[bin];
    if (before > middle) {
      // The middle of the bin, in its own scale; never outside the series.
      const double mid = kLeast * std::pow(kStep, static_cast<double>(bin) + 0.5);
      return std::clamp(mid, min_, max_);
    }
  }
  return max_;
}

}  // namespace pelk
