#pragma once
// The bitmap file's header, read before the decoder allocates anything: every header variant the
// decoder reads, with its fields read exactly as the decoder reads them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelk {

struct BmpHeader {
  std::int32_t width = 0;   // > 0
  std::int32_t height = 0;  // > 0; rows are stored top-down when the file's height is negative
  bool topDown = false;
  std::uint16_t bits = 0;  // bits per pixel
  std::uint32_t compression = 0;
  std::uint32_t pixelsAt = 0;     // where the pixels start in the file
  std::uint32_t infoSize = 0;     // 12 (the old core header), or 40 and above
  std::uint32_t coloursUsed = 0;  // palette entries the header names (0: as many as the bits allow)
};

// Compressions the decoder knows.
constexpr std::uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitfields = 3;

// Bytes of the file's start that checkBmpHeader needs at most.
constexpr std::size_t kBmpHeaderBytes = 54;

// Bytes the decoder reads for one stored row of `width` pixels, padding included: whole bytes
// per pixel from 8 bits up (15 bits take two), packed bits below, rows padded to 32-bit words.
std::uint64_t bmpRowBytes(std::int64_t width, std::uint16_t bits);

// `head` is the start of the file (up to kBmpHeaderBytes), `fileSize` its whole size. A header
// is accepted when the decoder would read it, both sides are at most `maxSide`, and, for
// uncompressed pixels, the file holds every row the header claims. None otherwise, with the
// reason in `why` (when given), in words for the player.
std::optional<BmpHeader> checkBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                        std::int32_t maxSide, std::string* why = nullptr);

}  // namespace pelk
