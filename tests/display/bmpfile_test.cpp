// Reading a picture file: every refusal says why, a sound file is what SDL's own bitmap decoder
// makes of the whole of it (for the files both read alike; tests/display/bmp_table.py holds the
// rest against Pillow), and only the part that is used is decoded, whatever size the file claims.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "display/bmpheader.h"
#include "platform/pathtext.h"
#include "support.h"

namespace pelk::testing {
namespace {

// Little-endian v in n bytes.
std::string le(std::int64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)));
  return s;
}

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Palette entry i: a colour of its own in RGB565 for the first 16.
Rgb paletteColour(int i) {
  return Rgb{(i * 40) & 0xF8, (i * 84 + 4) & 0xFC, (255 - i * 16) & 0xF8};
}

// A bitmap file built in code: its header's fields, a palette and the stored pixels.
struct Bmp {
  std::uint32_t info = 40;  // 12: the old core header
  std::int64_t w = 4, h = 2;
  std::uint16_t bits = 8;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t coloursUsed = 0;
  int palette = 16;            // entries written after the header
  std::string pixels{};        // as stored
  std::int64_t pixelsAt = -1;  // as the header gives it; -1: right after the palette
  std::uint32_t sizeField = 0, imageSizeField = 0;  // 0: the true sizes
  std::uint16_t planes = 1;

  std::string file() const {
    std::string f = "BM" + le(0, 4) + le(0, 4) + le(0, 4) + le(info, 4);
    if (info == 12) {
      f += le(w, 2) + le(h, 2) + le(planes, 2) + le(bits, 2);
    } else {
      f += le(w, 4) + le(h, 4) + le(planes, 2) + le(bits, 2) + le(compression, 4) +
           le(imageSizeField ? imageSizeField : static_cast<std::int64_t>(pixels.size()), 4) +
           le(2835, 4) + le(2835, 4) + le(coloursUsed, 4) + le(0, 4);
      f.resize(std::max<std::size_t>(f.size(), 14 + info), '\0');
    }
    for (int i = 0; i < palette; ++i) {
      const Rgb c = paletteColour(i);
      f += bytes({c.b, c.g, c.r});
      if (info != 12) f += '\0';
    }
    const std::string at = le(pixelsAt < 0 ? static_cast<std::int64_t>(f.size()) : pixelsAt, 4);
    f.replace(10, 4, at);
    f += pixels;
    f.replace(2, 4, le(sizeField ? sizeField : static_cast<std::int64_t>(f.size()), 4));
    return f;
  }
};

// Stored rows of w x h pixels, bottom row first unless topDown: palette indices packed for up
// to 8 bits, little-endian values above, each row padded to 32 bits.
std::string rows(std::int64_t w, std::int64_t h, std::uint16_t bits,
                 const std::function<std::uint32_t(int, int)>& value, bool topDown = false) {
  const auto stride = static_cast<std::size_t>(bmpRowBytes(w, bits));
  std::string out;
  for (std::int64_t r = 0; r < h; ++r) {
    const int y = static_cast<int>(topDown ? r : h - 1 - r);
    std::string row(stride, '\0');
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = value(x, y);
      if (bits < 8) {
        const int bit = x * bits;
        row[static_cast<std::size_t>(bit / 8)] |= static_cast<char>(v << (8 - bits - bit % 8));
      } else {
        const int n = (bits + 7) / 8;
        row.replace(static_cast<std::size_t>(x * n), static_cast<std::size_t>(n), le(v, n));
      }
    }
    out += row;
  }
  return out;
}

// A run-length stream of a w x h picture of palette indices: runs of two pixels (RLE4: both
// nibbles) or one, each row ended, then the end mark.
std::string rleOf(std::int64_t w, std::int64_t h, bool four,
                  const std::function<std::uint32_t(int, int)>& index) {
  std::string s;
  for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
    for (int x = 0; x < w; x += four ? 2 : 1) {
      if (!four) {
        s += bytes({1, static_cast<int>(index(x, y))});
      } else if (x + 1 < w) {
        s += bytes({2, static_cast<int>(index(x, y) << 4 | index(x + 1, y))});
      } else {
        s += bytes({1, static_cast<int>(index(x, y) << 4)});
      }
    }
    s += bytes({0, 0});
  }
  return s + bytes({0, 1});
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// SDL's picture of the whole file in the display's format, or none.
std::unique_ptr<SDL_Surface, SurfaceFree> decodeWhole(const std::string& file) {
  std::unique_ptr<SDL_Surface, SurfaceFree> decoded(
      SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
  if (!decoded) return nullptr;
  return std::unique_ptr<SDL_Surface, SurfaceFree>(
      SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGB565, 0));
}

class PictureFile : public HeadlessDisplay {
 protected:
  void SetUp() override {
    HeadlessDisplay::SetUp();
    setUpDisplay();
  }
  // Loads `file` kept to `used`; the reason of a refusal in `why`.
  std::shared_ptr<DirectDrawSurface7> load(const std::string& file,
                                           PictureSize used = {8192, 8192}) {
    writeBytes(path, file);
    return loadbitmap(dd, path, 1, 1, 1, used, why);
  }
  // The surface is the top-left corner of SDL's picture of the whole file.
  void expectCornerOfWhole(const DirectDrawSurface7& s, const std::string& file) {
    const auto whole = decodeWhole(file);
    ASSERT_TRUE(whole) << SDL_GetError();
    ASSERT_LE(s.width(), whole->w);
    ASSERT_LE(s.height(), whole->h);
    for (int y = 0; y < s.height(); ++y) {
      for (int x = 0; x < s.width(); ++x) {
        std::uint16_t want;
        std::memcpy(&want, static_cast<const char*>(whole->pixels) + y * whole->pitch + x * 2, 2);
        ASSERT_EQ(s.pixel(x, y), want) << x << ", " << y;
      }
    }
  }
  // The surface is the top-left corner of the decoder's own picture of the whole file, for files
  // SDL widens otherwise (5-bit channels; tests/display/bmp_table.py holds those against Pillow).
  void expectCornerOfOwnWhole(const DirectDrawSurface7& s, const std::string& file) {
    const auto whole = load(file);
    ASSERT_TRUE(whole) << why;
    ASSERT_LE(s.width(), whole->width());
    ASSERT_LE(s.height(), whole->height());
    for (int y = 0; y < s.height(); ++y) {
      for (int x = 0; x < s.width(); ++x) {
        ASSERT_EQ(s.pixel(x, y), whole->pixel(x, y)) << x << ", " << y;
      }
    }
  }
  TempDir dir;
  std::string path = dir.file("picture.bmp");
  std::string why;
};

// 4 x 2 palette indices 0-7, each pixel its own.
std::uint32_t eightIndices(int x, int y) {
  return static_cast<std::uint32_t>(x + 4 * y);
}
const Bmp kEight{.pixels = rows(4, 2, 8, eightIndices)};
const Bmp kRle8{.compression = kBmpRle8};
const Bmp kRle4{.bits = 4, .compression = kBmpRle4};

Bmp with(Bmp b, const std::function<void(Bmp&)>& change) {
  change(b);
  return b;
}
Bmp stream(const Bmp& b, std::initializer_list<int> s) {
  return with(b, [&](Bmp& c) { c.pixels = bytes(s); });
}

TEST_F(PictureFile, EveryRefusalSaysWhy) {
  struct Case {
    const char* what;
    std::string file;
    const char* why;
  };
  const Case cases[] = {
      {"text", "this is not a bitmap at all, just some text", "BMP 파일이 아닙니다"},
      {"one byte", "B", "BMP 파일이 아닙니다"},
      {"header cut short", kEight.file().substr(0, 30),
       "파일이 잘렸습니다 (머리 정보 중간에서 끝남)"},
      {"a 14-byte header", with(kEight, [](Bmp& b) { b.info = 14; }).file(),
       "알 수 없는 BMP 머리 정보입니다 (14바이트)"},
      {"no width", with(kEight, [](Bmp& b) { b.w = 0; }).file(),
       "그림 크기가 잘못되었습니다 (0 × 2)"},
      {"negative width", with(kEight, [](Bmp& b) { b.w = -4; }).file(),
       "그림 크기가 잘못되었습니다 (-4 × 2)"},
      {"8193 wide", Bmp{.w = 8193, .h = 1, .pixels = std::string(8196, '\0')}.file(),
       "그림이 너무 큽니다 (8193 × 1, 한 변은 8192까지)"},
      {"3 bits a pixel", with(kEight, [](Bmp& b) { b.bits = 3; }).file(),
       "지원하지 않는 색 깊이입니다 (3비트)"},
      {"compressed as JPEG", with(kEight, [](Bmp& b) { b.compression = 4; }).file(),
       "지원하지 않는 압축 방식입니다 (4)"},
      {"RLE8 with 4-bit pixels", stream(with(kRle8, [](Bmp& b) { b.bits = 4; }), {0, 1}).file(),
       "지원하지 않는 색 깊이입니다 (RLE8 압축에 4비트)"},
      {"colour masks for 24-bit pixels",
       with(kEight,
            [](Bmp& b) {
              b.bits = 24;
              b.compression = kBmpBitfields;
            })
           .file(),
       "지원하지 않는 색 깊이입니다 (색 마스크에 24비트)"},
      {"RLE4 stored top row first", stream(with(kRle4, [](Bmp& b) { b.h = -2; }), {0, 1}).file(),
       "지원하지 않는 압축 방식입니다 (위에서부터 저장된 RLE4)"},
      {"a byte short of its rows", kEight.file().substr(0, kEight.file().size() - 1),
       "파일이 잘렸습니다 (그림 자료 8바이트 중 7바이트)"},
      {"15-bit rows of two bytes a pixel",
       Bmp{.w = 17, .h = 1, .bits = 15, .palette = 0, .pixels = std::string(32, '\0')}.file(),
       "파일이 잘렸습니다 (그림 자료 36바이트 중 32바이트)"},
      {"run-length pixels missing", kRle8.file(), "파일이 잘렸습니다 (그림 자료 없음)"},
      {"pixels starting inside the header", with(kEight, [](Bmp& b) { b.pixelsAt = 50; }).file(),
       "그림 자료가 머리 정보 안에서 시작합니다"},
      {"a colour past the named palette",
       Bmp{.coloursUsed = 4,
           .palette = 4,
           .pixels = rows(4, 2, 8, [](int x, int) { return x == 3 ? 9u : 1u; })}
           .file(),
       "팔레트에 없는 색이 있습니다 (9번, 팔레트는 4색)"},
      {"a 4-bit colour past a palette of 4 entries",
       Bmp{.bits = 4,
           .palette = 4,
           .pixels = rows(4, 2, 4, [](int, int y) { return y == 0 ? 5u : 0u; })}
           .file(),
       "팔레트에 없는 색이 있습니다 (5번, 팔레트는 4색)"},
      {"RLE8 colour past the palette", stream(kRle8, {4, 20, 0, 1}).file(),
       "팔레트에 없는 색이 있습니다 (20번, 팔레트는 16색)"},
      {"RLE8 run past its row", stream(kRle8, {6, 1, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (줄 끝을 넘는 픽셀)"},
      {"RLE8 stored pixels past their row", stream(kRle8, {2, 1, 0, 3, 1, 2, 3, 0, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (줄 끝을 넘는 픽셀)"},
      {"RLE8 pixels after the last row", stream(kRle8, {4, 1, 0, 0, 4, 2, 0, 0, 1, 3, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (그림 끝을 넘는 픽셀)"},
      {"RLE8 row ends past the picture", stream(kRle8, {0, 0, 0, 0, 0, 0, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (그림 끝을 넘는 줄 바꿈)"},
      {"RLE8 move past the right edge", stream(kRle8, {0, 2, 5, 0, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (그림 밖으로 가는 이동)"},
      {"RLE8 move past the top", stream(kRle8, {0, 2, 0, 3, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (그림 밖으로 가는 이동)"},
      {"RLE8 without its end mark", stream(kRle8, {4, 1, 0, 0, 4, 2}).file(),
       "RLE 압축 자료가 손상되었습니다 (끝 표시 전에 파일이 끝남)"},
      {"RLE8 cut inside a run", stream(kRle8, {4, 1, 0, 0, 4}).file(),
       "RLE 압축 자료가 손상되었습니다 (끝 표시 전에 파일이 끝남)"},
      {"RLE8 cut inside stored pixels", stream(kRle8, {0, 4, 1, 2}).file(),
       "RLE 압축 자료가 손상되었습니다 (끝 표시 전에 파일이 끝남)"},
      {"RLE8 stored pixels without their pad byte", stream(kRle8, {0, 3, 1, 2, 3}).file(),
       "RLE 압축 자료가 손상되었습니다 (끝 표시 전에 파일이 끝남)"},
      {"RLE8 cut inside a move", stream(kRle8, {0, 2, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (끝 표시 전에 파일이 끝남)"},
      {"RLE4 run past its row", stream(kRle4, {5, 0x12, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (줄 끝을 넘는 픽셀)"},
      {"RLE4 stored pixels past their row", stream(kRle4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}).file(),
       "RLE 압축 자료가 손상되었습니다 (줄 끝을 넘는 픽셀)"},
      {"RLE4 without its end mark", stream(kRle4, {4, 0x12}).file(),
       "RLE 압축 자료가 손상되었습니다 (끝 표시 전에 파일이 끝남)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(load(c.file));
    EXPECT_EQ(why, c.why);
  }
}

TEST_F(PictureFile, FilesThatAreNoPictureSayWhy) {
  struct Case {
    const char* what;
    std::function<std::string()> make;  // makes the file, gives its path
    const char* why;
  };
  const Case cases[] = {
      {"missing", [&] { return dir.file("missing.bmp"); }, "파일이 없습니다"},
      {"under a file",
       [&] {
         writeBytes(path, kEight.file());
         return path + "/picture.bmp";
       },
       "파일이 없습니다"},
      {"a folder",
       [&] {
         std::filesystem::create_directory(textPath(dir.file("folder.bmp")));
         return dir.file("folder.bmp");
       },
       "일반 파일이 아닙니다"},
      {"empty",
       [&] {
         writeBytes(path, "");
         return path;
       },
       "빈 파일입니다"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(loadbitmap(dd, c.make(), 1, 1, 1, {8192, 8192}, why));
    EXPECT_EQ(why, c.why);
  }
  writeBytes(path, kEight.file());
  EXPECT_FALSE(loadbitmap(nullptr, path, 1, 1, 1, {8192, 8192}, why));
  EXPECT_EQ(why, "화면이 준비되지 않았습니다");
  EXPECT_TRUE(loadbitmap(dd, path, 1, 1, 1, {8192, 8192}, why));
  EXPECT_EQ(why, "");
}

// Sound files, and files whose only faults are header fields the pixels do not need, load to
// SDL's picture of them.
TEST_F(PictureFile, SoundFilesAreTheDecodersPicture) {
  struct Case {
    const char* what;
    Bmp bmp;
  };
  const Case cases[] = {
      {"8-bit", kEight},
      {"a wrong file size", with(kEight, [](Bmp& b) { b.sizeField = 12345; })},
      {"a wrong image size", with(kEight, [](Bmp& b) { b.imageSizeField = 999999; })},
      {"7 planes", with(kEight, [](Bmp& b) { b.planes = 7; })},
      {"1000 colours named, 16 held", with(kEight, [](Bmp& b) { b.coloursUsed = 1000; })},
      {"pixels a little after the palette", with(kEight,
                                                 [](Bmp& b) {
                                                   b.pixelsAt = 54 + 16 * 4 + 6;
                                                   b.pixels = "\1\2\3\4\5\6" + b.pixels;
                                                 })},
      {"RLE8 runs and row ends", stream(kRle8, {4, 1, 0, 0, 4, 2, 0, 1})},
      {"RLE8 stored pixels, odd and even",
       stream(kRle8, {0, 3, 7, 8, 9, 0, 1, 3, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1})},
      {"RLE8 a move", stream(kRle8, {1, 5, 0, 2, 1, 1, 2, 6, 0, 1})},
      {"RLE8 a row end after the last row", stream(kRle8, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1})},
      {"RLE8 end mark early: the rest is colour 0", stream(kRle8, {3, 4, 0, 1})},
      {"RLE8 bytes after the end mark", stream(kRle8, {4, 1, 0, 1, 9, 9, 9})},
      {"RLE4 runs of two colours by turns", stream(kRle4, {3, 0x12, 1, 0x30, 0, 0, 4, 0x45, 0, 1})},
      {"RLE4 stored pixels, padded",
       stream(kRle4, {0, 3, 0x12, 0x30, 0, 0, 0, 4, 0x56, 0x78, 0, 1})},
      {"RLE4 stored pixels whose bytes need a pad",
       stream(with(kRle4, [](Bmp& b) { b.w = 5; }), {0, 5, 0x12, 0x34, 0x50, 0, 0, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.bmp.file();
    auto s = load(file);
    ASSERT_TRUE(s) << why;
    EXPECT_EQ(s->width(), c.bmp.w);
    EXPECT_EQ(s->height(), c.bmp.h);
    expectCornerOfWhole(*s, file);
  }
}

// Kept to a part, a picture is the top-left corner of its whole self, in every format.
TEST_F(PictureFile, AKeptPartIsTheCornerOfTheWholePicture) {
  const auto index = [](int x, int y) { return static_cast<std::uint32_t>((x + 3 * y) % 16); };
  const auto bit = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); };
  const auto value = [](int x, int y) {
    return static_cast<std::uint32_t>(0x9A4C31 * (x + 9 * y + 1));
  };
  struct Case {
    const char* what;
    Bmp bmp;
    bool sdlReadsItAlike = true;  // else the corner of the decoder's own whole picture
  };
  const Case cases[] = {
      {"1-bit", Bmp{.w = 9, .h = 7, .bits = 1, .palette = 2, .pixels = rows(9, 7, 1, bit)}},
      {"4-bit", Bmp{.w = 9, .h = 7, .bits = 4, .pixels = rows(9, 7, 4, index)}},
      {"8-bit", Bmp{.w = 9, .h = 7, .pixels = rows(9, 7, 8, index)}},
      {"8-bit, core header", Bmp{.info = 12, .w = 9, .h = 7, .pixels = rows(9, 7, 8, index)}},
      {"16-bit", Bmp{.w = 9, .h = 7, .bits = 16, .palette = 0, .pixels = rows(9, 7, 16, value)},
       false},
      {"16-bit with colour masks (565)",
       Bmp{.w = 9,
           .h = 7,
           .bits = 16,
           .compression = kBmpBitfields,
           .palette = 0,
           .pixels = le(0xF800, 4) + le(0x07E0, 4) + le(0x001F, 4) + rows(9, 7, 16, value),
           .pixelsAt = 54 + 12}},
      {"24-bit", Bmp{.w = 9, .h = 7, .bits = 24, .palette = 0, .pixels = rows(9, 7, 24, value)}},
      {"24-bit, top row first",
       Bmp{.w = 9, .h = -7, .bits = 24, .palette = 0, .pixels = rows(9, 7, 24, value, true)}},
      {"32-bit", Bmp{.w = 9, .h = 7, .bits = 32, .palette = 0, .pixels = rows(9, 7, 32, value)}},
      {"RLE8", Bmp{.w = 9, .h = 7, .compression = kBmpRle8, .pixels = rleOf(9, 7, false, index)}},
      {"RLE4",
       Bmp{.w = 9, .h = 7, .bits = 4, .compression = kBmpRle4, .pixels = rleOf(9, 7, true, index)}},
  };
  for (const Case& c : cases) {
    for (const PictureSize used :
         {PictureSize{4, 3}, PictureSize{9, 2}, PictureSize{1, 7}, PictureSize{20, 20}}) {
      SCOPED_TRACE(::testing::Message() << c.what << " kept to " << used.w << " x " << used.h);
      const std::string file = c.bmp.file();
      auto s = load(file, used);
      ASSERT_TRUE(s) << why;
      EXPECT_EQ(s->width(), std::min(used.w, 9));
      EXPECT_EQ(s->height(), std::min(used.h, 7));
      if (c.sdlReadsItAlike) {
        expectCornerOfWhole(*s, file);
      } else {
        expectCornerOfOwnWhole(*s, file);
      }
    }
  }
}

// Small files that claim 8192 x 8192 pictures cost the part that is used, not the picture.
TEST_F(PictureFile, AClaimedHugePictureCostsOnlyThePartThatIsUsed) {
  std::string fourRows;  // RLE4: every row runs of colours 1 and 2 by turns
  for (int y = 0; y < 8192; ++y) {
    for (int x = 0; x < 8192; x += 254) fourRows += bytes({std::min(254, 8192 - x), 0x12});
    fourRows += bytes({0, 0});
  }
  struct Case {
    const char* what;
    Bmp bmp;
    std::uint32_t left, right;  // palette indices of the first two pixels
  };
  const Case cases[] = {
      {"RLE8, its end mark only",
       Bmp{.w = 8192, .h = 8192, .compression = kBmpRle8, .palette = 256, .pixels = bytes({0, 1})},
       0, 0},
      {"RLE4, every row in runs",
       Bmp{.w = 8192,
           .h = 8192,
           .bits = 4,
           .compression = kBmpRle4,
           .pixels = fourRows + bytes({0, 1})},
       1, 2},
      {"1-bit, uncompressed",
       Bmp{.w = 8192,
           .h = 8192,
           .bits = 1,
           .palette = 2,
           .pixels = std::string(8192 * 1024, static_cast<char>(0x55))},
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.bmp.file();
    AllocationWatch watch;
    auto s = load(file, {540, 480});
    ASSERT_TRUE(s) << why;
    EXPECT_EQ(s->width(), 540);
    EXPECT_EQ(s->height(), 480);
    EXPECT_LE(watch.largest, 1u << 20) << "bytes asked for at once";
    for (const auto& [x, i] :
         {std::pair{0, c.left}, std::pair{1, c.right}, std::pair{539, c.right}}) {
      const Rgb want = paletteColour(static_cast<int>(i));
      EXPECT_EQ(s->pixel(x, 479), rgb565(want.r, want.g, want.b)) << x;
    }
  }
}

}  // namespace
}  // namespace pelk::testing
