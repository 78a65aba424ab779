// The CPU presenter's geometry and scaler: the letterbox and the pointer mapping are the ones
// SDL's renderer uses for the GPU presenter, and every output pixel shows the frame pixel
// under its centre, in the window's own format.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/present.h"

namespace pelk {
namespace {

struct Size {
  int w, h;
};
// Same aspect, bars above and below, bars left and right; whole and fractional scales;
// smaller than the frame.
const Size kSizes[] = {{640, 480},   {1280, 960},  {1280, 1024}, {1920, 1080}, {3840, 2160},
                       {1366, 768},  {1024, 1280}, {800, 600},   {1000, 1000}, {1440, 900},
                       {2560, 1440}, {320, 200},   {641, 479}};

class PointerOnDummyVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

// SDL's renderer with a 640 x 480 logical size reports pointer positions in frame pixels;
// the CPU presenter's mapping gives the same for every column and row of the screen.
TEST_F(PointerOnDummyVideo, PointerMappingIsTheRenderersAtEverySize) {
  for (const Size s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    SDL_Window* w = SDL_CreateWindow("t", 0, 0, s.w, s.h, SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_RenderSetLogicalSize(r, 640, 480), 0);
    const Letterbox box = letterbox(s.w, s.h);
    int misses = 0;
    for (int i = 0; i < std::max(s.w, s.h) && misses < 5; ++i) {
      // Along the diagonal-ish: x = i, y = i * h / w, and each axis at both ends.
      const int x = i, y = static_cast<int>(static_cast<long>(i) * s.h / s.w);
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = SDL_GetWindowID(w);
      e.motion.x = x;
      e.motion.y = y;
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
      ASSERT_EQ(SDL_PushEvent(&e), 1);
      SDL_Event got{};
      ASSERT_EQ(SDL_PeepEvents(&got, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 1);
      const SDL_Point p = toFrame(box, x, y);
      if (p.x != got.motion.x || p.y != got.motion.y) {
        ADD_FAILURE() << "(" << x << ", " << y << "): renderer " << got.motion.x << ", "
                      << got.motion.y << "; ours " << p.x << ", " << p.y;
        ++misses;
      }
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
  }
}

TEST(Letterbox, IsTheLargestCentredRectangleOfTheFramesAspect) {
  struct Case {
    Size out;
    int x, y, w, h;
  };
  const Case cases[] = {
      {{640, 480}, 0, 0, 640, 480},
      {{1280, 1024}, 0, 32, 1280, 960},
      {{1920, 1080}, 240, 0, 1440, 1080},
      {{3840, 2160}, 480, 0, 2880, 2160},
      {{1366, 768}, 171, 0, 1024, 768},
      {{1024, 1280}, 0, 256, 1024, 768},
      {{0, 480}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Letterbox b = letterbox(c.out.w, c.out.h);
    EXPECT_EQ(b.x, c.x) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(b.y, c.y) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(b.w, c.w) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(b.h, c.h) << c.out.w << "x" << c.out.h;
  }
}

// Every output pixel: black outside the letterbox, inside the frame pixel under its centre in
// the output's format; for the table path and the direct one, at whole and fractional scales.
TEST(FrameScaler, EveryPixelIsTheFramePixelUnderItsCentre) {
  std::mt19937 random(7);
  std::vector<std::uint16_t> frame(640 * 480);
  for (auto& p : frame) p = static_cast<std::uint16_t>(random());
  const Uint32 formats[] = {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888,
                            SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_RGB565};
  for (const Uint32 f : formats) {
    SDL_PixelFormat* format = SDL_AllocFormat(f);
    ASSERT_NE(format, nullptr);
    for (const Size s : kSizes) {
      SCOPED_TRACE(::testing::Message() << SDL_GetPixelFormatName(f) << " " << s.w << "x" << s.h);
      const int bpp = format->BytesPerPixel;
      std::vector<unsigned char> out(static_cast<std::size_t>(s.w) * s.h * bpp, 0x5A);
      FrameScaler scaler;
      ASSERT_TRUE(scaler.setTarget(s.w, s.h, *format));
      scaler.paintBorders(out.data(), s.w * bpp);
      scaler.scale(frame.data(), 640 * 2, out.data(), s.w * bpp);
      const Letterbox& b = scaler.box();
      int misses = 0;
      for (int y = 0; y < s.h && misses < 5; ++y) {
        for (int x = 0; x < s.w && misses < 5; ++x) {
          Uint32 want = SDL_MapRGB(format, 0, 0, 0);
          if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
            const int fx = std::min(639, static_cast<int>((x - b.x + 0.5) / b.scale));
            const int fy = std::min(479, static_cast<int>((y - b.y + 0.5) / b.scale));
            const unsigned p = frame[static_cast<std::size_t>(fy * 640 + fx)];
            const unsigned r = p >> 11, g = (p >> 5) & 63, bl = p & 31;
            want = SDL_MapRGB(format, static_cast<Uint8>((r << 3) | (r >> 2)),
                              static_cast<Uint8>((g << 2) | (g >> 4)),
                              static_cast<Uint8>((bl << 3) | (bl >> 2)));
          }
          Uint32 got = 0;
          std::memcpy(&got, &out[static_cast<std::size_t>((y * s.w + x) * bpp)],
                      static_cast<std::size_t>(bpp));
          if (bpp == 2) got &= 0xFFFF;
          if (got != want) {
            ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << got << ", not "
                          << want;
            ++misses;
          }
        }
      }
    }
    SDL_FreeFormat(format);
  }
}

TEST(FrameScaler, RefusesWhatItCannotWrite) {
  SDL_PixelFormat* rgb24 = SDL_AllocFormat(SDL_PIXELFORMAT_RGB24);
  SDL_PixelFormat* rgb888 = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
  FrameScaler scaler;
  EXPECT_FALSE(scaler.setTarget(1280, 1024, *rgb24));
  EXPECT_FALSE(scaler.setTarget(0, 1024, *rgb888));
  EXPECT_TRUE(scaler.setTarget(1280, 1024, *rgb888));
  SDL_FreeFormat(rgb24);
  SDL_FreeFormat(rgb888);
}

}  // namespace
}  // namespace pelk
