// The game's five picture slots, through the real start-up: each keeps only the part of its
// picture the game draws from, whatever size the file claims, and a picture refused is named
// with why.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/minitdirectx.h"
#include "headless/runner.h"
#include "platform/pathtext.h"
#include "tests/display/support.h"

namespace pelk::testing {
namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"pelk.bmp", "background.bmp", "menu.bmp", "clear.bmp", "fail.bmp"};

// A copy of the shipped pictures in a folder of its own.
class Slots : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(images);
    for (const char* f : kFiles) {
      fs::copy_file(fs::path(PELK_SOURCE_DIR) / "gamedata/images" / f, images / f);
    }
  }
  TempDir dir;
  std::string folder = fs::path(dir.file("x")).parent_path().string();
  fs::path images = fs::path(folder) / "gamedata/images";
};

// A w x h picture in run-length pixels, with a 256-colour palette of black.
std::string runLengthPicture(std::uint32_t w, std::uint32_t h, const std::string& stream) {
  std::string f(54 + 1024, '\0');
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      f[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(10, 54 + 1024);
  put(14, 40);
  put(18, w);
  put(22, h);
  f[26] = 1;
  f[28] = 8;
  f[30] = 1;  // RLE8
  return f + stream;
}

// 8192 x 8192 pixels in 1080 bytes: a stream that is only its end mark.
std::string claimsHugePicture() {
  return runLengthPicture(8192, 8192, std::string("\0\1", 2));
}

TEST_F(Slots, EachKeepsOnlyThePartTheGameDrawsFrom) {
  for (const char* f : kFiles) writeBytes((images / f).string(), claimsHugePicture());
  AllocationWatch watch;
  HeadlessRunner r{folder};
  EXPECT_EQ(r.runKeys({{}, {}}), HeadlessRunner::End::Running);
  EXPECT_EQ(r.system.messages, std::vector<std::string>{});
  EXPECT_EQ(headlessScreen().presented, 2);
  const GameState& st = r.game.st;
  const struct {
    const char* slot;
    const std::shared_ptr<DirectDrawSurface7>& surface;
    int w, h;
  } slots[] = {{"sprite", st.spritesurf, 299, 243},
               {"background", st.backsurf, 540, 480},
               {"menu", st.menusurf, 145, 480},
               {"clear", st.clearsurf, 292, 117},
               {"fail", st.failsurf, 292, 117}};
  for (const auto& s : slots) {
    SCOPED_TRACE(s.slot);
    ASSERT_TRUE(s.surface);
    EXPECT_EQ(s.surface->width(), s.w);
    EXPECT_EQ(s.surface->height(), s.h);
  }
  EXPECT_LE(watch.largest, 1u << 20) << "bytes SDL was asked for at once";
}

// The frames of three passes.
std::vector<std::vector<std::uint16_t>> threeFrames(const std::string& folder) {
  HeadlessRunner r{folder};
  std::vector<std::vector<std::uint16_t>> frames;
  r.onPassEnd = [&] {
    const SDL_Surface* s = headlessScreen().last.get();
    const auto* p = static_cast<const std::uint16_t*>(s->pixels);
    frames.emplace_back(p, p + s->h * s->pitch / 2);
  };
  r.runKeys({{}, {}, {}});
  return frames;
}

TEST_F(Slots, APictureLargerThanItsSlotShowsAsBefore) {
  const auto shipped = threeFrames(folder);
  ASSERT_EQ(shipped.size(), 3u);
  // Each picture grown by 60 x 20 pixels of magenta at its right and bottom.
  for (const char* f : kFiles) {
    const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> picture(
        SDL_LoadBMP(pathText(images / f).c_str()), SDL_FreeSurface);
    ASSERT_TRUE(picture) << f;
    SDL_Surface* p = picture.get();
    writeBmp((images / f).string(), p->w + 60, p->h + 20, [&](int x, int y) {
      if (x >= p->w || y >= p->h) return Rgb{255, 0, 255};
      const auto* px = static_cast<const std::uint8_t*>(p->pixels) + y * p->pitch + x * 3;
      return Rgb{px[2], px[1], px[0]};
    });
  }
  EXPECT_EQ(threeFrames(folder), shipped);
}

TEST_F(Slots, ARefusedPictureIsNamedWithWhy) {
  fs::remove(images / "background.bmp");
  fs::create_directory(images / "background.bmp");
  writeBytes((images / "menu.bmp").string(), "not a bitmap");
  // Two runs of 255 pixels in a row of 292.
  writeBytes((images / "clear.bmp").string(),
             runLengthPicture(292, 117, std::string("\xFF\1\xFF\1\0\1", 6)));
  fs::remove(images / "fail.bmp");
  HeadlessRunner r{folder};
  EXPECT_EQ(r.runKeys({{}}), HeadlessRunner::End::Quit);
  EXPECT_EQ(r.passes(), 0);
  const std::string at = folder + "/gamedata/images/";  // as the game names them
  EXPECT_EQ(r.system.messages,
            std::vector<std::string>{
                "그림 파일을 읽을 수 없습니다:\n" + at + "background.bmp: 일반 파일이 아닙니다\n" +
                at + "menu.bmp: BMP 파일이 아닙니다\n" + at +
                "clear.bmp: RLE 압축 자료가 손상되었습니다 (줄 끝을 넘는 픽셀)\n" + at +
                "fail.bmp: 파일이 없습니다"});
}

}  // namespace
}  // namespace pelk::testing
