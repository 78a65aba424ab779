#include "textfit.h"

#include <algorithm>
#include <cstdint>

namespace pelk {

int fittingStretch(int width, const std::function<int(int stretch)>& advance) {
  constexpr int kWidest = 100, kFirst = 99, kLast = 76, kNarrowest = 75;
  const int whole = advance(kWidest);
  if (whole <= width) return kWidest;
  // The stretch at which the width scales to `width`, in [kLast, kFirst]. (whole > width >= 0
  // or width < 0: either way the quotient is below 100.)
  const std::int64_t scaled = whole > 0 ? std::int64_t{100} * std::max(width, 0) / whole : kLast;
  int s = static_cast<int>(std::clamp<std::int64_t>(scaled, kLast, kFirst));
  if (advance(s) <= width) {
    while (s < kFirst && advance(s + 1) <= width) ++s;
    return s;
  }
  while (s > kLast) {
    --s;
    if (advance(s) <= width) return s;
  }
  return kNarrowest;
}

}  // namespace pelk
