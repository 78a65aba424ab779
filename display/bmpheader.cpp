#include "bmpheader.h"

namespace pelk {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return u16(b, at) | (u16(b, at + 2) << 16);
}

}  // namespace

std::optional<BmpHeader> checkBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                        std::int32_t maxSide) {
  if (head.size() < 18 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const std::uint32_t offBits = u32(head, 10);
  const std::uint32_t infoSize = u32(head, 14);
  BmpHeader h;
  std::int64_t width = 0, height = 0;
  if (infoSize == 12) {
    // The old core header: 16-bit sides, read unsigned; always uncompressed.
    if (head.size() < 26) return std::nullopt;
    width = u16(head, 18);
    height = u16(head, 20);
    h.bits = static_cast<std::uint16_t>(u16(head, 24));
    h.compression = kRgb;
  } else if (infoSize >= 40) {
    // Every later header starts with the same 40 bytes: signed 32-bit sides.
    if (head.size() < 54) return std::nullopt;
    width = static_cast<std::int32_t>(u32(head, 18));
    height = static_cast<std::int32_t>(u32(head, 22));
    h.bits = static_cast<std::uint16_t>(u16(head, 28));
    h.compression = u32(head, 30);
  } else {
    return std::nullopt;  // a header the decoder does not know
  }
  if (width <= 0 || height == 0) return std::nullopt;
  h.topDown = height < 0;
  if (height < 0) height = -height;  // 64-bit: defined for the smallest 32-bit value too
  if (width > maxSide || height > maxSide) return std::nullopt;
  h.width = static_cast<std::int32_t>(width);
  h.height = static_cast<std::int32_t>(height);

  switch (h.bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return std::nullopt;
  }
  if (h.compression == kRle8 || h.compression == kRle4) {
    // Run-length pixels: their size says nothing about the rows; the sides bound the surface.
    const std::uint16_t want = h.compression == kRle8 ? 8 : 4;
    if (h.bits != want || h.topDown) return std::nullopt;
    return offBits < fileSize ? std::optional(h) : std::nullopt;
  }
  if (h.compression != kRgb && h.compression != kBitfields) return std::nullopt;
  // Rows are padded to whole 32-bit words.
  const std::uint64_t row = (static_cast<std::uint64_t>(width) * h.bits + 31) / 32 * 4;
  const std::uint64_t need = std::uint64_t{offBits} + row * static_cast<std::uint64_t>(height);
  if (need > fileSize) return std::nullopt;
  return h;
}

}  // namespace pelk
