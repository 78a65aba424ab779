/*
 * Checks round32 and round16 on one table of doubles: ties, values around the limits of both
 * integer types, infinities and NaN.
 */
#include "platform/numconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelk {
namespace {

// The results differ once a value leaves the 16-bit range: 32767.6 gives 32768 and 32767.
struct Case {
  double in;
  std::int32_t want32;
  std::int16_t want16;
};

TEST(Rounding, NearestTiesToEvenClampedForEveryInput) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Ties go to the even neighbour, so 139.5 rises to 140 while 150.5 drops to 150.
  const Case cases[] = {
      {139.5, 140, 140},
      {150.5, 150, 150},
      {-0.5, 0, 0},
      {0.5, 0, 0},
      {1.5, 2, 2},
      {-1.5, -2, -2},
      {2.4999, 2, 2},
      {299.5, 300, 300},
      {-2.6, -3, -3},
      {32767.4, 32767, 32767},
      {32767.6, 32768, 32767},
      {-32768.6, -32769, -32768},
      {2147483647.4, 2147483647, 32767},
      {2147483648.0, 2147483647, 32767},
      {-2147483649.0, -2147483647 - 1, -32768},
      {1e300, 2147483647, 32767},
      {-1e300, -2147483647 - 1, -32768},
      {inf, 2147483647, 32767},
      {-inf, -2147483647 - 1, -32768},
      {std::nan(""), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round32(c.in), c.want32) << c.in;
    EXPECT_EQ(round16(c.in), c.want16) << c.in;
  }
}

}  // namespace
}  // namespace pelk
