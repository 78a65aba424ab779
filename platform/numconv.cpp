#include "numconv.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace pelk {
namespace {

template <typename Int>
Int roundClamped(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  // nearbyint honours the current rounding mode; the program never changes it from
  // round-to-nearest-even, but say so explicitly rather than rely on it.
  const int mode = std::fegetround();
  if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  if (mode != FE_TONEAREST) std::fesetround(mode);
  if (r <= lo) return std::numeric_limits<Int>::min();
  if (r >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(r);
}

}  // namespace

std::int16_t round16(double v) {
  return roundClamped<std::int16_t>(v);
}
std::int32_t round32(double v) {
  return roundClamped<std::int32_t>(v);
}

}  // namespace pelk
