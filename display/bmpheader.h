#pragma once
// The bitmap file's header, read before the decoder allocates anything: every header variant the
// decoder reads, with its fields read exactly as the decoder reads them.
#include <cstdint>
#include <optional>
#include <span>

namespace pelk {

struct BmpHeader {
  std::int32_t width = 0;   // > 0
  std::int32_t height = 0;  // > 0; rows are stored top-down when the file's height is negative
  bool topDown = false;
  std::uint16_t bits = 0;  // bits per pixel
  std::uint32_t compression = 0;
};

// Bytes of the file's start that checkBmpHeader needs at most.
constexpr std::size_t kBmpHeaderBytes = 54;

// `head` is the start of the file (up to kBmpHeaderBytes), `fileSize` its whole size. A header
// is accepted when the decoder would read it, both sides are at most `maxSide`, and, for
// uncompressed pixels, the file holds every row the header claims. None otherwise.
std::optional<BmpHeader> checkBmpHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                        std::int32_t maxSide);

}  // namespace pelk
