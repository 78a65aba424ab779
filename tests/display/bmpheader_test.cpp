// The bitmap header check: sides read as the decoder reads them, and files that cannot hold
// the rows they claim refused before anything is allocated.
#include "display/bmpheader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelk {
namespace {

// A header of `info` bytes (12 or 40 and above), 5-6-5 colour masks when the compression is 3,
// and `pixels` bytes after them.
struct Head {
  std::uint32_t info = 40;
  std::int64_t w = 4, h = 4;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint64_t pixels = 4 * 12;
};

std::uint32_t pixelsAt(const Head& c) {
  return 14 + c.info + (c.info == 40 && c.compression == 3 ? 12 : 0);
}

std::vector<std::uint8_t> bytesOf(const Head& c) {
  const std::size_t headSize = 14 + (c.info == 12 ? 12 : 40 + 12);
  std::vector<std::uint8_t> f(headSize, 0);
  auto put = [&](std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(10, pixelsAt(c), 4);
  put(14, c.info, 4);
  if (c.info == 12) {
    put(18, static_cast<std::uint64_t>(c.w), 2);
    put(20, static_cast<std::uint64_t>(c.h), 2);
    put(22, 1, 2);
    put(24, c.bits, 2);
  } else {
    put(18, static_cast<std::uint64_t>(c.w), 4);
    put(22, static_cast<std::uint64_t>(c.h), 4);
    put(26, 1, 2);
    put(28, c.bits, 2);
    put(30, c.compression, 4);
    if (c.compression == 3) {
      put(54, 0xF800, 4);
      put(58, 0x07E0, 4);
      put(62, 0x001F, 4);
    }
  }
  return f;
}

std::optional<BmpHeader> check(const Head& c) {
  const auto f = bytesOf(c);
  return checkBmpHeader(f, pixelsAt(c) + c.pixels, 8192);
}

TEST(BmpHeader, ReadsEveryVariantAsTheDecoder) {
  struct Case {
    const char* what;
    Head head;
    std::int32_t w, h;
    bool topDown;
  };
  const Case cases[] = {
      {"info header", {}, 4, 4, false},
      {"top-down", {.h = -4}, 4, 4, true},
      {"core header", {.info = 12}, 4, 4, false},
      {"v4 header", {.info = 108}, 4, 4, false},
      {"v5 header", {.info = 124}, 4, 4, false},
      {"1-bit, rows padded to 4 bytes", {.w = 33, .h = 2, .bits = 1, .pixels = 16}, 33, 2, false},
      {"4-bit", {.w = 9, .h = 1, .bits = 4, .pixels = 8}, 9, 1, false},
      {"8-bit", {.w = 5, .h = 3, .bits = 8, .pixels = 24}, 5, 3, false},
      {"16-bit bitfields",
       {.w = 3, .h = 1, .bits = 16, .compression = 3, .pixels = 8},
       3,
       1,
       false},
      {"32-bit", {.w = 8192, .h = 1, .bits = 32, .pixels = 8192 * 4}, 8192, 1, false},
      {"RLE8, any length",
       {.w = 8192, .h = 8192, .bits = 8, .compression = 1, .pixels = 2},
       8192,
       8192,
       false},
      {"RLE4", {.w = 10, .h = 10, .bits = 4, .compression = 2, .pixels = 2}, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto h = check(c.head);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->width, c.w);
    EXPECT_EQ(h->height, c.h);
    EXPECT_EQ(h->topDown, c.topDown);
  }
  // The core header's 16-bit sides are unsigned: 0x8000 is 32768 pixels, not -32768.
  const auto core = bytesOf({.info = 12, .w = 0x8000, .h = 1});
  const auto h = checkBmpHeader(core, 26 + 0x18000, 0x10000);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->width, 0x8000);
  EXPECT_EQ(h->height, 1);
}

TEST(BmpHeader, RefusesOversizedAndShortPictures) {
  struct Case {
    const char* what;
    Head head;
  };
  const Case cases[] = {
      {"core header 0xFFFF x 0xFFFF (was read as -1 x -1)", {.info = 12, .w = 0xFFFF, .h = 0xFFFF}},
      {"core header 0xE000 wide", {.info = 12, .w = 0xE000, .h = 1, .pixels = 0xE000 * 3}},
      {"info header 8193 wide", {.w = 8193, .h = 1, .pixels = 8196 * 3}},
      {"info header 8193 high, top-down", {.w = 1, .h = -8193, .pixels = 8193 * 4}},
      {"smallest 32-bit height", {.h = INT32_MIN}},
      {"negative width", {.w = -4}},
      {"no width", {.w = 0}},
      {"no height", {.h = 0}},
      {"one byte short of its rows", {.pixels = 4 * 12 - 1}},
      {"8192 x 8192 claimed by a small file", {.w = 8192, .h = 8192, .pixels = 100}},
      {"1-bit rows without their padding", {.w = 33, .h = 2, .bits = 1, .pixels = 15}},
      {"a header of no known size", {.info = 13}},
      {"no bits per pixel", {.bits = 0}},
      {"3 bits per pixel", {.bits = 3}},
      {"compressed as JPEG", {.compression = 4}},
      {"RLE8 with 24-bit pixels", {.bits = 24, .compression = 1}},
      {"RLE8 over 8192 wide", {.w = 8193, .h = 1, .bits = 8, .compression = 1}},
  };
  for (const Case& c : cases) EXPECT_FALSE(check(c.head).has_value()) << c.what;
}

TEST(BmpHeader, RefusesWhatIsNotAWholeHeader) {
  const auto full = bytesOf({});
  for (std::size_t n = 0; n < 14 + 40; ++n) {
    EXPECT_FALSE(checkBmpHeader(std::span(full.data(), n), 1000, 8192)) << n << " bytes";
  }
  // The colour masks after the 40-byte header are part of it.
  const auto masked = bytesOf({.bits = 16, .compression = 3});
  EXPECT_TRUE(checkBmpHeader(masked, 1000, 8192));
  for (std::size_t n = 14 + 40; n < masked.size(); ++n) {
    EXPECT_FALSE(checkBmpHeader(std::span(masked.data(), n), 1000, 8192)) << n << " bytes";
  }
  auto core = bytesOf({.info = 12});
  EXPECT_TRUE(checkBmpHeader(core, 26 + 48, 8192));
  EXPECT_FALSE(checkBmpHeader(std::span(core.data(), 25), 26 + 48, 8192));
  core[1] = 'A';
  EXPECT_FALSE(checkBmpHeader(core, 26 + 48, 8192)) << "not BM";
}

// A colour's bits become 8: the top 8 of a wider run, a narrower one with its own top bits
// repeated once below it, wherever the run lies in the pixel.
TEST(BmpHeader, ColourBitsBecomeEightBits) {
  struct Case {
    std::uint32_t pixel, mask;
    std::uint8_t want;
  };
  const Case cases[] = {
      {0x1F, 0x1F, 0xFF},                // 5 bits, all set
      {0x10 << 5, 0x1F << 5, 0x84},      // 10000 -> 10000100
      {0x01 << 10, 0x1F << 10, 0x08},    // 00001 -> 00001000
      {0x20 << 5, 0x3F << 5, 0x82},      // 6 bits: 100000 -> 10000010
      {0xA << 8, 0xF << 8, 0xAA},        // 4 bits
      {0x5u << 29, 0x7u << 29, 0xB4},    // 3 bits at the top: 101 -> 10110100
      {0x80000000, 0x80000000, 0xC0},    // 1 bit: once repeated
      {0xAB, 0xFF, 0xAB},                // 8 bits: as they are
      {0x3FF << 20, 0x3FF << 20, 0xFF},  // 10 bits: the top 8
      {0x201 << 10, 0x3FF << 10, 0x80},  // 1000000001 -> 10000000
      {0xFFFF0000, 0x0000FFFF, 0x00},    // nothing of the pixel under the mask
      {0x12345678, 0, 0x00},             // no mask
      {0xFEDCBA98, 0xFFFFFFFF, 0xFE},    // all 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bmpChannel(c.pixel, c.mask), c.want) << std::hex << c.pixel << " under " << c.mask;
  }
}

TEST(BmpHeader, ReadsColourMasksAndRefusesBrokenOnes) {
  auto masked = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint16_t bits = 32) {
    auto f = bytesOf({.bits = bits, .compression = 3});
    for (int i = 0; i < 4; ++i) {
      f[54 + i] = static_cast<std::uint8_t>(r >> (8 * i));
      f[58 + i] = static_cast<std::uint8_t>(g >> (8 * i));
      f[62 + i] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    std::string why;
    auto h = checkBmpHeader(f, 1000, 8192, &why);
    return std::pair{h, why};
  };
  const auto [h, why] = masked(0x3FF00000, 0x000FFC00, 0x000003FF);
  ASSERT_TRUE(h) << why;
  EXPECT_EQ(h->redMask, 0x3FF00000u);
  EXPECT_EQ(h->greenMask, 0x000FFC00u);
  EXPECT_EQ(h->blueMask, 0x000003FFu);
  struct Case {
    const char* what;
    std::uint32_t r, g, b;
    std::uint16_t bits;
    const char* why;
  };
  const Case cases[] = {
      {"a gap in red", 0xF0F00000, 0xFF00, 0xFF, 32, "색 마스크가 이어진 비트가 아닙니다"},
      {"green over red", 0xFF0000, 0x1FF00, 0xFF, 32, "색 마스크가 서로 겹칩니다"},
      {"red above 16 bits", 0x1F800, 0x7E0, 0x1F, 16, "색 마스크가 픽셀 밖을 가리킵니다"},
  };
  for (const Case& c : cases) {
    const auto [bad, reason] = masked(c.r, c.g, c.b, c.bits);
    EXPECT_FALSE(bad) << c.what;
    EXPECT_EQ(reason, c.why) << c.what;
  }
  // Without masks, 16-bit pixels are 5-5-5 and 32-bit ones 8-8-8.
  const auto plain16 = check({.bits = 16, .pixels = 4 * 8});
  ASSERT_TRUE(plain16);
  EXPECT_EQ(plain16->redMask | plain16->greenMask | plain16->blueMask, 0x7FFFu);
  EXPECT_EQ(plain16->greenMask, 0x03E0u);
}

}  // namespace
}  // namespace pelk
