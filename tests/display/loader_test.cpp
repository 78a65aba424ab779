// loadbitmap: a bitmap file becomes a black-keyed RGB565 surface, repeated and scaled.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>

#include "support.h"

namespace pelk::testing {
namespace {

class Loader : public HeadlessDisplay {
 protected:
  void SetUp() override {
    HeadlessDisplay::SetUp();
    setUpDisplay();
  }
  TempDir dir;
};

// Colours chosen so each pixel of a small picture is distinct.
Rgb pattern(int x, int y) {
  return Rgb{(x * 40) % 256, (y * 50) % 256, ((x + y) * 30) % 256};
}

TEST_F(Loader, OwnSizeKeepsEveryPixelInTheDisplayFormat) {
  const std::string path = dir.file("p.bmp");
  writeBmp(path, 5, 3, pattern);  // odd width: padded rows
  auto s = loadbitmap(dd, path, 1, 1, 1);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->width(), 5);
  ASSERT_EQ(s->height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const Rgb c = pattern(x, y);
      EXPECT_EQ(s->pixel(x, y), rgb565(c.r, c.g, c.b)) << x << ", " << y;
    }
  }
}

TEST_F(Loader, RepeatsHalfSizeCopiesSideBySide) {
  const std::string path = dir.file("halves.bmp");
  // Left half red, right half blue, a green top row.
  writeBmp(path, 300, 100, [](int x, int y) {
    if (y < 10) return Rgb{0, 255, 0};
    return x < 150 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
  });
  auto s = loadbitmap(dd, path, 2, 1, 2);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width(), 300);
  EXPECT_EQ(s->height(), 50);
  const std::uint16_t red = rgb565(255, 0, 0), blue = rgb565(0, 0, 255), green = rgb565(0, 255, 0);
  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    const int x0 = 150 * copy;
    EXPECT_EQ(s->pixel(x0 + 0, 25), red);
    EXPECT_EQ(s->pixel(x0 + 70, 25), red);
    EXPECT_EQ(s->pixel(x0 + 80, 25), blue);
    EXPECT_EQ(s->pixel(x0 + 149, 25), blue);
    EXPECT_EQ(s->pixel(x0 + 40, 1), green);
    EXPECT_EQ(s->pixel(x0 + 40, 49), red);
  }
}

TEST_F(Loader, SizesAreRoundedHalfToEven) {
  struct Case {
    int w, h;
    std::int16_t across, down;
    double divisor;
    int sw, sh;
  };
  const Case cases[] = {
      {299, 243, 1, 1, 2, 150, 122},  // 149.5 -> 150, 121.5 -> 122
      {301, 5, 1, 1, 2, 150, 2},      // 150.5 -> 150, 2.5 -> 2
      {5, 5, 3, 1, 2, 8, 2},          // 3 x 2.5 = 7.5 -> 8; copies 2 wide at 0, 2 and 5
      {10, 10, 1, 1, 3, 3, 3},        // 3.33 -> 3
      {7, 7, 2, 3, 1, 14, 21},       {10, 10, 1, 1, 0.5, 20, 20},  // enlarged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " across " << c.across << " down "
                                      << c.down << " / " << c.divisor);
    const std::string path = dir.file("r.bmp");
    writeBmp(path, c.w, c.h, [](int, int) { return Rgb{200, 200, 200}; });
    auto s = loadbitmap(dd, path, c.across, c.down, c.divisor);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), c.sw);
    EXPECT_EQ(s->height(), c.sh);
    EXPECT_EQ(s->pixel(0, 0), rgb565(200, 200, 200));
    if (c.w == 5) {
      EXPECT_EQ(s->pixel(4, 0), 0) << "gap between the rounded copies";
      EXPECT_EQ(s->pixel(7, 0), 0);
    }
    // The last copy starts where its rounded position says (copies are rounded one by one).
    const int lastX = static_cast<int>(std::nearbyint(c.w / c.divisor * (c.across - 1)));
    const int lastY = static_cast<int>(std::nearbyint(c.h / c.divisor * (c.down - 1)));
    EXPECT_EQ(s->pixel(lastX, lastY), rgb565(200, 200, 200));
  }
}

TEST_F(Loader, RefusedLoadsGiveNone) {
  const std::string good = dir.file("good.bmp");
  writeBmp(good, 4, 4, pattern);
  EXPECT_FALSE(loadbitmap(dd, good, 1, 1, 0)) << "divisor 0";
  EXPECT_FALSE(loadbitmap(dd, good, 1, 1, std::nan(""))) << "divisor NaN";
  EXPECT_FALSE(loadbitmap(dd, good, 1, 1, -1)) << "negative divisor";
  EXPECT_FALSE(loadbitmap(dd, good, 0, 1, 1)) << "no copies";
  EXPECT_FALSE(loadbitmap(dd, good, 3000, 1, 1)) << "wider than 8192";
  EXPECT_FALSE(loadbitmap(nullptr, good, 1, 1, 1)) << "no DirectDraw object";
  EXPECT_FALSE(loadbitmap(dd, dir.file("missing.bmp"), 1, 1, 1)) << "missing file";
  EXPECT_FALSE(loadbitmap(dd, dir.file(""), 1, 1, 1)) << "a folder";

  std::ofstream(dir.file("text.bmp")) << "this is not a bitmap at all, just some text";
  EXPECT_FALSE(loadbitmap(dd, dir.file("text.bmp"), 1, 1, 1)) << "garbage";

  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(dir.file("short.bmp"), std::ios::binary) << bytes.substr(0, 60);
  EXPECT_FALSE(loadbitmap(dd, dir.file("short.bmp"), 1, 1, 1)) << "truncated pixels";
  std::ofstream(dir.file("head.bmp"), std::ios::binary) << bytes.substr(0, 20);
  EXPECT_FALSE(loadbitmap(dd, dir.file("head.bmp"), 1, 1, 1)) << "truncated header";

  // A header claiming 100000 x 100000 pixels is refused before anything is allocated.
  std::string huge = bytes;
  for (int at : {18, 22}) {
    const std::uint32_t v = 100000;
    for (int i = 0; i < 4; ++i)
      huge[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
  }
  std::ofstream(dir.file("huge.bmp"), std::ios::binary) << huge;
  EXPECT_FALSE(loadbitmap(dd, dir.file("huge.bmp"), 1, 1, 1)) << "huge";
}

// Little-endian bytes of v.
std::string le(std::uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Small files whose headers claim huge pictures: none is loaded, and none makes the loader ask
// for more memory than such a small file could honestly need.
TEST_F(Loader, HostileHeadersAllocateNothingLarge) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string core = "BM" + le(29, 4) + le(0, 4) + le(26, 4) + le(12, 4);
  const std::string info = "BM" + le(100, 4) + le(0, 4) + le(54, 4) + le(40, 4);
  const Case cases[] = {
      {"core header 0xFFFF x 0xFFFF, 24-bit",
       core + le(0xFFFF, 2) + le(0xFFFF, 2) + le(1, 2) + le(24, 2) + std::string(3, '\0')},
      {"core header 0xE000 x 0xE000, 32-bit",
       core + le(0xE000, 2) + le(0xE000, 2) + le(1, 2) + le(32, 2) + std::string(3, '\0')},
      {"info header 8192 x 8192, 32-bit, 46 bytes of pixels",
       info + le(8192, 4) + le(8192, 4) + le(1, 2) + le(32, 2) + std::string(24 + 46, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(dir.file("hostile.bmp"), c.bytes);
    AllocationWatch watch;
    EXPECT_FALSE(loadbitmap(dd, dir.file("hostile.bmp"), 1, 1, 1));
    EXPECT_LE(watch.largest, 1u << 20) << "bytes asked for at once";
  }
}

// The key is black in RGB565: colours too dark to survive the conversion are left out too.
TEST_F(Loader, ColourKeyLeavesOutEverythingThatBecomesBlack) {
  const Rgb colours[] = {{0, 0, 0}, {7, 3, 7}, {8, 4, 8}, {255, 255, 255}, {0, 0, 8}};
  const std::string path = dir.file("key.bmp");
  writeBmp(path, 5, 1, [&](int x, int) { return colours[x]; });
  auto s = loadbitmap(dd, path, 1, 1, 1);
  ASSERT_TRUE(s);
  SDL_FillRect(backbuffer->sdl(), nullptr, rgb565(0, 255, 0));
  EXPECT_EQ(backbuffer->BltFast(10, 10, s.get(), RECT{0, 0, 5, 1}, DDBLTFAST_SRCCOLORKEY), DD_OK);
  const std::uint16_t green = rgb565(0, 255, 0);
  EXPECT_EQ(backbuffer->pixel(10, 10), green);
  EXPECT_EQ(backbuffer->pixel(11, 10), green);
  EXPECT_EQ(backbuffer->pixel(12, 10), 0x0821);
  EXPECT_EQ(backbuffer->pixel(13, 10), 0xFFFF);
  EXPECT_EQ(backbuffer->pixel(14, 10), 0x0001);

  // A picture with no black at all is copied whole.
  writeBmp(path, 3, 3, [](int, int) { return Rgb{8, 8, 8}; });
  auto full = loadbitmap(dd, path, 1, 1, 1);
  ASSERT_TRUE(full);
  backbuffer->BltFast(100, 100, full.get(), RECT{0, 0, 3, 3}, DDBLTFAST_SRCCOLORKEY);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(backbuffer->pixel(100 + x, 100 + y), rgb565(8, 8, 8));
  }
}

}  // namespace
}  // namespace pelk::testing
