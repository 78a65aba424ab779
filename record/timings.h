#pragma once
// The timedemo's figures of a series of durations: the least, the median and the greatest, kept
// in the same memory however long the series. The least and the greatest are exact; the median
// comes from a histogram of bins 1 % wide from 1 ns to 1000 s, and is within 0.5 % of the
// series' own (its middle element once sorted, the upper one of an even count).
#include <array>
#include <cstdint>

namespace pelk {

class Timings {
 public:
  void add(double seconds);

  std::int64_t count() const { return count_; }
  // 0 for an empty series.
  double min() const { return count_ == 0 ? 0 : min_; }
  double max() const { return count_ == 0 ? 0 : max_; }
  double median() const;

 private:
  static constexpr double kLeast = 1e-9;
  static constexpr double kStep = 1.01;
  static constexpr int kBins = 2778;  // from kLeast up by kStep to 1000 s

  std::array<std::int64_t, kBins> bins_{};
  std::int64_t count_ = 0;
  double min_ = 0, max_ = 0;
};

}  // namespace pelk
