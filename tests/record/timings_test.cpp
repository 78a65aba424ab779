// The timedemo's running figures against the same figures of the sorted series.
#include "record/timings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace pelk {
namespace {

// The fixed seed makes the engine yield the same sequence in every run, so a failure can be
// repeated; the values come back unsorted.
std::vector<double> uniform(int n, double from, double to) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> d(from, to);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& x : v) x = d(random);
  return v;
}

std::vector<double> lognormal(int n) {
  std::mt19937_64 random(11);
  std::lognormal_distribution<double> d(std::log(50e-6), 1.5);  // around 50 µs, a long tail
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& x : v) x = d(random);
  return v;
}

TEST(Timings, AgreeWithTheSortedSeries) {
  const struct {
    const char* what;
    std::vector<double> series;
  } cases[] = {
      {"one", {0.002}},
      {"two: the upper middle", {0.001, 0.003}},
      {"all the same", std::vector<double>(1000, 16.7e-3)},
      {"uniform", uniform(100001, 20e-6, 3e-3)},
      {"a long tail", lognormal(200000)},
      {"mostly fast, a few very slow",
       [] {
         // Of these 1000 values the median is the one at index 500, still 30e-6, while the maximum
         // must be the lone 2.5.
         std::vector<double> v(999, 30e-6);
         v.push_back(2.5);
         return v;
       }()},
      {"below and above the bins", {0.0, 1e-12, 5e-6, 4000.0, 5000.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Timings t;
    for (const double x : c.series) t.add(x);
    std::vector<double> sorted = c.series;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(t.count(), static_cast<std::int64_t>(sorted.size()));
    EXPECT_EQ(t.min(), sorted.front());
    EXPECT_EQ(t.max(), sorted.back());
    // For an even count this takes the upper of the two middle values: with 0.001 and 0.003 the
    // index is 2 / 2 = 1, so 0.003.
    const double median = sorted[sorted.size() / 2];
    // Count, minimum and maximum must match exactly, but the median may be off by half a percent:
    // for 0.002, by 0.00001. The constant keeps some room when the median is near zero.
    EXPECT_NEAR(t.median(), median, 0.005 * median + 1e-12);
  }
}

TEST(Timings, AnEmptySeriesAndOneThatIsNotANumber) {
  Timings t;
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.min(), 0);
  EXPECT_EQ(t.median(), 0);
  EXPECT_EQ(t.max(), 0);
  // Neither value is dropped: both raise the count, yet maximum and median stay 0.
  t.add(std::nan(""));
  t.add(-1);
  EXPECT_EQ(t.count(), 2);
  EXPECT_EQ(t.max(), 0);
  EXPECT_EQ(t.median(), 0);
}

}  // namespace
}  // namespace pelk
