#pragma once
// Pixel values the tests work out by hand, independently of the display's own conversions.
#include <cstdint>

namespace pelk::testing {

// The RGB565 pixel of a colour: the top 5, 6 and 5 bits of red, green and blue.
constexpr std::uint16_t rgb565(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

}  // namespace pelk::testing
