#pragma once
// Conversions from double to the game's integer widths: nearest integer, ties to the even one,
// defined for every input (out-of-range values and infinities clamp, NaN gives 0).
#include <cstdint>

namespace pelk {

std::int16_t round16(double v);
std::int32_t round32(double v);

}  // namespace pelk
