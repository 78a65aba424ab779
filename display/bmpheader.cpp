#include "bmpheader.h"

namespace pelk {
namespace {

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return u16(b, at) | (u16(b, at + 2) << 16);
}

std::optional<BmpHeader> refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return std::nullopt;
}

std::string sides(std::int64_t w, std::int64_t h) {
  return std::to_string(w) + " × " + std::to_string(h);
}

}  // namespace

std::uint64_t bmpRowBytes(std::int64_t width, std::uint16_t bits) {
  const auto w = static_cast<std::uint64_t>(width);
  const std::uint64_t bytes = bits < 8 ? (w * bits + 7) / 8 : w * ((bits + 7u) / 8);
  return (bytes + 3) / 4 * 4;
}

std::optional<BmpHeader> checkBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                        std::int32_t maxSide, std::string* why) {
  if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') {
    return refuse(why, "BMP 파일이 아닙니다");
  }
  const std::string cut = "파일이 잘렸습니다 (머리 정보 중간에서 끝남)";
  if (head.size() < 18) return refuse(why, cut);
  BmpHeader h;
  h.pixelsAt = u32(head, 10);
  h.infoSize = u32(head, 14);
  std::int64_t width = 0, height = 0;
  if (h.infoSize == 12) {
    // The old core header: 16-bit sides, read unsigned; always uncompressed.
    if (head.size() < 26) return refuse(why, cut);
    width = u16(head, 18);
    height = u16(head, 20);
    h.bits = static_cast<std::uint16_t>(u16(head, 24));
    h.compression = kBmpRgb;
  } else if (h.infoSize >= 40) {
    // Every later header starts with the same 40 bytes: signed 32-bit sides.
    if (head.size() < 54) return refuse(why, cut);
    width = static_cast<std::int32_t>(u32(head, 18));
    height = static_cast<std::int32_t>(u32(head, 22));
    h.bits = static_cast<std::uint16_t>(u16(head, 28));
    h.compression = u32(head, 30);
    h.coloursUsed = u32(head, 46);
  } else {
    return refuse(why, "알 수 없는 BMP 머리 정보입니다 (" + std::to_string(h.infoSize) + "바이트)");
  }
  if (width <= 0 || height == 0) {
    return refuse(why, "그림 크기가 잘못되었습니다 (" + sides(width, height) + ")");
  }
  h.topDown = height < 0;
  if (height < 0) height = -height;  // 64-bit: defined for the smallest 32-bit value too
  if (width > maxSide || height > maxSide) {
    return refuse(why, "그림이 너무 큽니다 (" + sides(width, height) + ", 한 변은 " +
                           std::to_string(maxSide) + "까지)");
  }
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
      return refuse(why, "지원하지 않는 색 깊이입니다 (" + std::to_string(h.bits) + "비트)");
  }
  if (h.compression == kBmpRle8 || h.compression == kBmpRle4) {
    // Run-length pixels: their size says nothing about the rows; the sides bound the surface.
    const char* name = h.compression == kBmpRle8 ? "RLE8" : "RLE4";
    const std::uint16_t want = h.compression == kBmpRle8 ? 8 : 4;
    if (h.bits != want) {
      return refuse(why, "지원하지 않는 색 깊이입니다 (" + std::string(name) + " 압축에 " +
                             std::to_string(h.bits) + "비트)");
    }
    if (h.topDown) {
      return refuse(why,
                    "지원하지 않는 압축 방식입니다 (위에서부터 저장된 " + std::string(name) + ")");
    }
    if (h.pixelsAt >= fileSize) return refuse(why, "파일이 잘렸습니다 (그림 자료 없음)");
    return h;
  }
  if (h.compression != kBmpRgb && h.compression != kBmpBitfields) {
    return refuse(why, "지원하지 않는 압축 방식입니다 (" + std::to_string(h.compression) + ")");
  }
  if (h.compression == kBmpBitfields && h.bits != 16 && h.bits != 32) {
    // Colour masks are for 16- and 32-bit pixels only.
    return refuse(
        why, "지원하지 않는 색 깊이입니다 (BITFIELDS 압축에 " + std::to_string(h.bits) + "비트)");
  }
  const std::uint64_t need =
      std::uint64_t{h.pixelsAt} + bmpRowBytes(width, h.bits) * static_cast<std::uint64_t>(height);
  if (need > fileSize) {
    const std::uint64_t has = fileSize > h.pixelsAt ? fileSize - h.pixelsAt : 0;
    return refuse(why, "파일이 잘렸습니다 (그림 자료 " + std::to_string(need - h.pixelsAt) +
                           "바이트 중 " + std::to_string(has) + "바이트)");
  }
  return h;
}

}  // namespace pelk
