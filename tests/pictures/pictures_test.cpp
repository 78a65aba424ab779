// The shipped pictures, read back byte by byte: what the loader and the
// launcher expect of them, and the colour key rules of the 16-bit display.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened yields an empty vector rather than an error, so each caller checks
// the size, or gets nullopt from a parser, before it trusts the content.
Bytes readFile(const std::string& relative) {
  std::ifstream in(std::string(PELK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads go through at(), so an offset past the end throws std::out_of_range instead of reading
// stray memory.
std::uint32_t le16(const Bytes& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8;
}
// le16 returns an unsigned value, so shifting the upper half by 16 can't overflow a signed int
// even when the top bit is set.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}
// High byte first, the order JPEG and PNG use; the bitmap and icon fields go through le16 and
// le32.
std::uint32_t be16(const Bytes& b, std::size_t at) {
  return b.at(at) << 8 | b.at(at + 1);
}
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return be16(b, at) << 16 | be16(b, at + 2);
}

struct Rgb {
  std::uint8_t r, g, b;
  // Exact black only. A colour such as (7, 3, 7) is not the key here, yet roundsToKey() is true
  // for it because every channel loses all its set bits.
  bool isKey() const { return r == 0 && g == 0 && b == 0; }
  // What the colour key compares: the pixel after conversion to RGB565.
  bool roundsToKey() const { return (r >> 3) == 0 && (g >> 2) == 0 && (b >> 3) == 0; }
  bool operator==(const Rgb&) const = default;
};

// A 24-bit uncompressed Windows bitmap, rows top first.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  // No bounds check: x and y must lie inside width and height.
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Returns nothing unless the file is a BITMAPINFOHEADER bitmap, 24 bits, BI_RGB.
std::optional<Bitmap> readBmp(const Bytes& f) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the fixed-offset reads
  // below stay inside the file. A missing file arrives empty and is refused here.
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return std::nullopt;
  const std::uint32_t offset = le32(f, 10);
  const auto width = static_cast<std::int32_t>(le32(f, 18));
  const auto rawHeight = static_cast<std::int32_t>(le32(f, 22));
  if (le32(f, 14) < 40 || le16(f, 26) != 1 || le16(f, 28) != 24 || le32(f, 30) != 0)
    return std::nullopt;
  if (width <= 0 || rawHeight == 0) return std::nullopt;
  // A positive height means the bottom row is stored first; a negative one means the top row is,
  // with its magnitude as the row count.
  const bool bottomUp = rawHeight > 0;
  const int height = bottomUp ? rawHeight : -rawHeight;
  // Stored rows are padded to a multiple of 4 bytes: 299 pixels take 897 bytes and occupy 900.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  // This covers every byte the loops index, which matters because they use the unchecked
  // operator[].
  if (f.size() < offset + stride * height) return std::nullopt;
  Bitmap bmp{width, height, {}};
  bmp.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // In a bottom-up file of 243 rows, y = 0 reads stored row 242, so pixels end up top row first.
    const std::size_t row = offset + stride * (bottomUp ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const std::size_t p = row + 3 * static_cast<std::size_t>(x);
      // The file stores blue, green, red; the swap puts them in Rgb's order.
      bmp.pixels.push_back({f[p + 2], f[p + 1], f[p]});
    }
  }
  return bmp;
}

struct BmpCase {
  const char* file;
  int width, height;
  bool keyed;  // drawn over the scene, black showing what lies beneath
};

// GoogleTest finds this by argument-dependent lookup and prints the path for a parameter instead
// of its raw bytes.
void PrintTo(const BmpCase& c, std::ostream* os) {
  *os << c.file;
}

const BmpCase kBitmaps[] = {
    {"gamedata/images/pelk.bmp", 299, 243, true},
    {"gamedata/images/background.bmp", 540, 480, false},
    {"gamedata/images/menu.bmp", 145, 480, false},
    {"gamedata/images/clear.bmp", 292, 117, true},
    {"gamedata/images/fail.bmp", 292, 117, true},
};

class GameBitmap : public testing::TestWithParam<BmpCase> {};

TEST_P(GameBitmap, HasItsSizeAndKeepsTheColourKeyClean) {
  const BmpCase& c = GetParam();
  const auto bmp = readBmp(readFile(c.file));
  ASSERT_TRUE(bmp) << c.file << " is missing or not a 24-bit uncompressed bitmap";
  EXPECT_EQ(bmp->width, c.width);
  EXPECT_EQ(bmp->height, c.height);

  // Exact black and colours that merely round to it are counted apart: the first is allowed in
  // keyed pictures, the second in none.
  std::size_t key = 0, nearBlack = 0;
  for (const Rgb& p : bmp->pixels) {
    if (p.isKey())
      ++key;
    else if (p.roundsToKey())
      ++nearBlack;  // would vanish on the 16-bit display, leaving a hole
  }
  EXPECT_EQ(nearBlack, 0u) << c.file;
  if (c.keyed) {
    EXPECT_TRUE(bmp->at(0, 0).isKey()) << c.file << ": the corner must be the transparent black";
    // Key and visible pixels must each exceed a tenth of the picture. For the 299 x 243 sheet,
    // 72657 pixels, that is more than 7265 of each, so neither a blank nor a fully opaque picture
    // passes.
    EXPECT_GT(key, bmp->pixels.size() / 10) << c.file;
    EXPECT_GT(bmp->pixels.size() - key, bmp->pixels.size() / 10) << c.file << " shows too little";
  } else {
    EXPECT_EQ(key, 0u) << c.file << ": black pixels would let the white clear show through";
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, GameBitmap, testing::ValuesIn(kBitmaps),
                         [](const testing::TestParamInfo<BmpCase>& info) {
                           std::string name = info.param.file;
                           // Test names may not hold slashes or dots, so
                           // "gamedata/images/pelk.bmp" is cut to "pelk".
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find('.'));
                         });

// The game cuts the sheet at column 140: pose 1 is columns 0-139, pose 2
// columns 140-278, and columns 279-298 are never drawn.
TEST(SpriteSheet, PosesStayInsideTheirHalvesAndStandOnOneFloor) {
  const auto sheet = readBmp(readFile("gamedata/images/pelk.bmp"));
  ASSERT_TRUE(sheet);
  // Fatal on purpose: the column numbers below are fixed, and at() would read wrong pixels in a
  // narrower sheet.
  ASSERT_EQ(sheet->width, 299);

  auto columnIsEmpty = [&](int x) {
    for (int y = 0; y < sheet->height; ++y)
      if (!sheet->at(x, y).isKey()) return false;
    return true;
  };
  // The last column of pose 1 and the first of pose 2 must be blank, which keeps a gap on both
  // sides of the cut.
  for (int x : {139, 140}) EXPECT_TRUE(columnIsEmpty(x)) << "a pose is cut at column " << x;
  for (int x = 279; x < 299; ++x) EXPECT_TRUE(columnIsEmpty(x)) << "hidden column " << x;

  // Scans upwards from the bottom over columns from up to but not including to. A half with no
  // visible pixel gives -1, which then fails the floor check.
  auto lowestRow = [&](int from, int to) {
    for (int y = sheet->height - 1; y >= 0; --y)
      for (int x = from; x < to; ++x)
        if (!sheet->at(x, y).isKey()) return y;
    return -1;
  };
  const int floor1 = lowestRow(0, 140), floor2 = lowestRow(140, 279);
  EXPECT_GE(floor1, 200) << "pose 1 floats above the mat";
  EXPECT_EQ(floor1, floor2) << "hands and toes must stay on the floor in both poses";

  int differing = 0;
  // Each pixel is compared with the one 140 columns to its right, so the last pair is 138 and 278.
  // Column 139 would pair with 279, which is never drawn.
  for (int y = 0; y < sheet->height; ++y)
    for (int x = 0; x < 139; ++x) differing += !(sheet->at(x, y) == sheet->at(x + 140, y));
  EXPECT_GT(differing, 1000) << "the two poses look the same";
}

struct SizeCase {
  const char* file;
  std::uint32_t width, height;
};

// Width and height from the first start-of-frame marker.
std::optional<SizeCase> jpegSize(const Bytes& f, const char* file) {
  if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  // The bound keeps at + 8 readable, the last byte of the width field.
  while (at + 9 < f.size() && f[at] == 0xFF) {
    const std::uint8_t marker = f[at + 1];
    // C4, C8 and CC lie in the same range but don't start a frame, so they are skipped like other
    // segments.
    const bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // After the marker come a 2-byte length and a precision byte, then height at +5 and width at
    // +7.
    if (sof) return SizeCase{file, be16(f, at + 7), be16(f, at + 5)};
    // The length counts its own two bytes but not the marker's, hence the extra 2: a length of 16
    // moves on by 18.
    at += 2 + be16(f, at + 2);
  }
  return std::nullopt;
}

TEST(LauncherPictures, JpegsHaveTheirSizes) {
  for (const SizeCase& c : {SizeCase{"launcher/resources/background.jpg", 472, 339},
                            SizeCase{"launcher/resources/title.jpg", 297, 123},
                            SizeCase{"launcher/resources/background@2x.jpg", 944, 678},
                            SizeCase{"launcher/resources/title@2x.jpg", 594, 246}}) {
    const auto size = jpegSize(readFile(c.file), c.file);
    ASSERT_TRUE(size) << c.file << " is missing or not a JPEG";
    EXPECT_EQ(size->width, c.width) << c.file;
    EXPECT_EQ(size->height, c.height) << c.file;
  }
}

TEST(LauncherPictures, IconIs39By37WithA256ColourPalette) {
  const Bytes f = readFile("launcher/resources/icon.ico");
  ASSERT_GE(f.size(), 6u + 16u + 40u);
  EXPECT_EQ(le16(f, 0), 0u);
  EXPECT_EQ(le16(f, 2), 1u) << "not an icon file";
  ASSERT_GE(le16(f, 4), 1u);
  EXPECT_EQ(f[6], 39);
  EXPECT_EQ(f[7], 37);
  // The directory entry starts at byte 6, and its last field, 12 bytes in, is the file offset of
  // the image.
  const std::uint32_t image = le32(f, 6 + 12);
  ASSERT_GE(f.size(), image + 40);
  EXPECT_EQ(le32(f, image), 40u) << "the image should be a bitmap, not PNG";
  EXPECT_EQ(le32(f, image + 4), 39u);
  EXPECT_EQ(le32(f, image + 8), 2u * 37u) << "colour rows plus mask rows";
  EXPECT_EQ(le16(f, image + 14), 8u) << "bits per pixel";
  // Zero here stands for the full 256 entries, which the mask offset below allows for.
  const std::uint32_t colours = le32(f, image + 32);
  EXPECT_LE(colours, 256u) << "palette entries";

  // The transparency mask follows the palette and the 8-bit rows, bottom row
  // first, 1 = see-through. The head is round, so its corners must be clear.
  const std::size_t mask = image + 40 + 4 * (colours ? colours : 256) + 40 * 37;
  const std::size_t maskStride = 8;  // 39 bits padded to 32-bit words
  ASSERT_GE(f.size(), mask + maskStride * 37);
  // The high bit of a row's first byte is its leftmost pixel, so these are the bottom-left and
  // top-left corners.
  for (std::size_t row : {std::size_t{0}, std::size_t{36}})
    EXPECT_TRUE(f[mask + maskStride * row] & 0x80)
        << "icon corner in mask row " << row << " is opaque";
}

TEST(DesktopIcons, PngsHaveTheirSizes) {
  for (std::uint32_t size : {16u, 32u, 48u, 64u, 128u, 256u}) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const Bytes f = readFile("assets/icons/hicolor/" + dim + "/apps/pelk.png");
    ASSERT_GE(f.size(), 24u) << dim << " is missing";
    // The signature's first four bytes. Eight signature bytes plus the first chunk's length and
    // type put the width at 16 and the height at 20.
    EXPECT_EQ(be32(f, 0), 0x89504E47u) << dim << " is not a PNG";
    EXPECT_EQ(be32(f, 16), size) << dim;
    EXPECT_EQ(be32(f, 20), size) << dim;
  }
}

}  // namespace
