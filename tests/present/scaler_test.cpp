// The CPU presenter's scaler in the window's own formats, as the presenters describe them to it:
// every output pixel shows the frame pixel under its centre, converted as SDL converts colours
// for that format.
#include "platform/scaler.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "present/presenting.h"  // layoutOf: the window surface's format as the scaler takes it
#include "tests/lib/screens.h"

namespace pelk {
namespace {

using testing::Size;
const auto& kSizes = testing::kScreenSizes;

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
      ASSERT_TRUE(scaler.setTarget(s.w, s.h, layoutOf(*format)));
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
            const Rgb888 c = widen565(frame[static_cast<std::size_t>(fy * 640 + fx)]);
            want = SDL_MapRGB(format, c.r, c.g, c.b);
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
  EXPECT_FALSE(scaler.setTarget(1280, 1024, layoutOf(*rgb24)));
  EXPECT_FALSE(scaler.setTarget(0, 1024, layoutOf(*rgb888)));
  EXPECT_FALSE(scaler.setTarget(1280, 1024, PixelLayout{4, 0, 0xFF00, 0xFF, 0}));
  EXPECT_TRUE(scaler.setTarget(1280, 1024, layoutOf(*rgb888)));
  SDL_FreeFormat(rgb24);
  SDL_FreeFormat(rgb888);
}

}  // namespace
}  // namespace pelk
