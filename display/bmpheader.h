#pragma once
// The bitmap file's header, read before anything is allocated: every header the game reads (the
// 12-byte core header, the OS/2 2.x header of 16 to 64 bytes, the 40-byte header and its longer
// versions, up to 124 bytes), with its sides, depth, compression, colour table and colour masks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelk {

struct BmpHeader {
  std::int32_t width = 0;   // > 0
  std::int32_t height = 0;  // > 0; rows are stored top-down when the file's height is negative
  bool topDown = false;
  std::uint16_t bits = 0;         // bits per pixel: 1, 2, 4, 8, 15, 16, 24 or 32
  std::uint32_t compression = 0;  // kBmpRgb, kBmpRle8, kBmpRle4 or kBmpBitfields
  std::uint32_t pixelsAt = 0;     // where the pixels start in the file
  std::uint32_t infoSize = 0;     // 12, 16 to 64 (OS/2 2.x), or 40 and above
  std::uint32_t coloursUsed = 0;  // palette entries the header names (0: as many as the bits allow)
  // The colour table, for pixels of up to 8 bits: where it starts, bytes an entry (3 after the
  // core header, 4 after the others), and the entries a pixel may name (what the header names,
  // 2^bits for none or too many, cut to what the file holds before its pixels).
  std::uint32_t paletteAt = 0;
  std::uint32_t entryBytes = 4;
  std::uint32_t colours = 0;
  // Where each colour's bits are in a 16- or 32-bit pixel (the defaults 5-5-5 and 8-8-8 unless
  // the file gives masks); one run of bits each, not overlapping.
  std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

// Compressions the game reads. (Alpha masks are read as colour masks, the alpha left out.)
constexpr std::uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitfields = 3,
                        kBmpAlphaBitfields = 6;

// Bytes of the file's start that checkBmpHeader needs at most: the 40-byte header and the four
// colour masks after it (or inside the longer headers, at the same place).
constexpr std::size_t kBmpHeaderBytes = 14 + 40 + 16;

// Bytes of one stored row of `width` pixels, padding included: whole bytes per pixel from 8
// bits up (15 bits take two), packed bits below, rows padded to 32-bit words.
std::uint64_t bmpRowBytes(std::int64_t width, std::uint16_t bits);

// The 8-bit value of the colour that `mask` selects in `pixel`: a run of 8 bits or more gives
// its top 8 bits, a shorter one its bits repeated below themselves once (5 bits: abcde becomes
// abcdeabc), a mask of none 0.
std::uint8_t bmpChannel(std::uint32_t pixel, std::uint32_t mask);

// `head` is the start of the file (up to kBmpHeaderBytes), `fileSize` its whole size. A header
// is accepted when the game reads its pixels, both sides are at most `maxSide`, and, for
// uncompressed pixels, the file holds every row the header claims. None otherwise, with the
// reason in `why` (when given), in words for the player.
std::optional<BmpHeader> checkBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                        std::int32_t maxSide, std::string* why = nullptr);

}  // namespace pelk
