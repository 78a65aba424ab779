#include "bmpheader.h"

#include <algorithm>
#include <bit>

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

// The OS/2 2.x header: 16 to 64 bytes, the 40-byte header's fields as far as it goes, but
// neither 40 bytes nor the 52 and 56 of the 40-byte header with its colour masks.
bool os2(std::uint32_t infoSize) {
  return infoSize >= 16 && infoSize <= 64 && infoSize != 40 && infoSize != 52 && infoSize != 56;
}

// "" when the masks can be read: each one run of bits inside the pixel, none sharing a bit.
std::string checkMasks(const BmpHeader& h) {
  const std::uint32_t masks[] = {h.redMask, h.greenMask, h.blueMask};
  const std::uint32_t inside = h.bits == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  std::uint32_t seen = 0;
  for (const std::uint32_t m : masks) {
    if ((m & ~inside) != 0) return "색 마스크가 픽셀 밖을 가리킵니다";
    if (m != 0 && ((m >> std::countr_zero(m)) & ((m >> std::countr_zero(m)) + 1)) != 0) {
      return "색 마스크가 이어진 비트가 아닙니다";
    }
    if ((seen & m) != 0) return "색 마스크가 서로 겹칩니다";
    seen |= m;
  }
  return {};
}

}  // namespace

std::uint64_t bmpRowBytes(std::int64_t width, std::uint16_t bits) {
  const auto w = static_cast<std::uint64_t>(width);
  const std::uint64_t bytes = bits < 8 ? (w * bits + 7) / 8 : w * ((bits + 7u) / 8);
  return (bytes + 3) / 4 * 4;
}

std::uint8_t bmpChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int len = std::popcount(mask);
  const std::uint32_t v = (pixel & mask) >> shift;
  if (len >= 8) return static_cast<std::uint8_t>(v >> (len - 8));
  const std::uint32_t top = v << (8 - len);
  return static_cast<std::uint8_t>((top | (top >> len)) & 0xFF);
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
    // The core header: 16-bit sides, read unsigned; always uncompressed; 3-byte palette entries.
    if (head.size() < 26) return refuse(why, cut);
    width = u16(head, 18);
    height = u16(head, 20);
    h.bits = static_cast<std::uint16_t>(u16(head, 24));
    h.compression = kBmpRgb;
    h.entryBytes = 3;
  } else if (h.infoSize >= 16) {
    // Every later header starts with the 40-byte header's fields, signed 32-bit sides first; an
    // OS/2 2.x header may end after any of them, the rest reading as 0.
    const std::size_t fields = 14 + std::min<std::uint32_t>(h.infoSize, 40);
    if (head.size() < fields) return refuse(why, cut);
    const auto field = [&](std::size_t at, int bytes) -> std::uint32_t {
      if (at + static_cast<std::size_t>(bytes) > fields) return 0;
      return bytes == 2 ? u16(head, at) : u32(head, at);
    };
    width = static_cast<std::int32_t>(field(18, 4));
    height = static_cast<std::int32_t>(field(22, 4));
    h.bits = static_cast<std::uint16_t>(field(28, 2));
    h.compression = field(30, 4);
    h.coloursUsed = field(46, 4);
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
  if (os2(h.infoSize) && h.compression == 3) {
    return refuse(why, "지원하지 않는 압축 방식입니다 (OS/2 허프만 부호)");
  }
  if (os2(h.infoSize) && h.compression == 4) {
    return refuse(why, "지원하지 않는 압축 방식입니다 (OS/2 24비트 RLE)");
  }
  const bool masked = h.compression == kBmpBitfields || h.compression == kBmpAlphaBitfields;
  // The colour table starts after the header; after the 40-byte header, colour masks come first.
  std::uint32_t tablesAt = 14 + h.infoSize;
  if (masked && h.infoSize == 40) tablesAt += h.compression == kBmpAlphaBitfields ? 16 : 12;
  if (h.pixelsAt < tablesAt) return refuse(why, "그림 자료가 머리 정보 안에서 시작합니다");
  h.paletteAt = 14 + h.infoSize;
  if (h.bits <= 8) {
    const std::uint32_t most = 1u << h.bits;
    const std::uint32_t named = h.coloursUsed == 0 || h.coloursUsed > most ? most : h.coloursUsed;
    const std::uint64_t held = (h.pixelsAt - h.paletteAt) / h.entryBytes;
    h.colours = static_cast<std::uint32_t>(std::min<std::uint64_t>(named, held));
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
  if (h.compression != kBmpRgb && !masked) {
    return refuse(why, "지원하지 않는 압축 방식입니다 (" + std::to_string(h.compression) + ")");
  }
  if (masked) {
    if (h.bits != 16 && h.bits != 32) {
      // Colour masks are for 16- and 32-bit pixels only.
      return refuse(why,
                    "지원하지 않는 색 깊이입니다 (색 마스크에 " + std::to_string(h.bits) + "비트)");
    }
    if (head.size() < 14 + 40 + 12) return refuse(why, cut);
    h.redMask = u32(head, 54);
    h.greenMask = u32(head, 58);
    h.blueMask = u32(head, 62);
    std::string fault = checkMasks(h);
    if (!fault.empty()) return refuse(why, std::move(fault));
  } else if (h.bits == 16 || h.bits == 15) {
    h.redMask = 0x7C00;
    h.greenMask = 0x03E0;
    h.blueMask = 0x001F;
  } else if (h.bits >= 24) {
    h.redMask = 0xFF0000;
    h.greenMask = 0x00FF00;
    h.blueMask = 0x0000FF;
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
