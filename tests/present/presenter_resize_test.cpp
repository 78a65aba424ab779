// The presenters keep the frame in the letterbox of the window's size when the window changes
// size without SDL reporting it: on SDL's offscreen video, whose window surface the test reads.
// SDL reports no change where the system's report comes during some of its own calls (a change
// of the window's borders, as Alt+Enter makes) or names the size SDL already has; a presenter
// that waits for the report draws the frame laid out for the size before, at the old size, in
// the corner of the new one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"
#include "present/presenter.h"

namespace pelk {
namespace {

// A frame whose pixels tell where they came from: red at the top-left corner, blue at the
// bottom-right one, green elsewhere.
std::vector<std::uint16_t> markedFrame() {
  std::vector<std::uint16_t> f(static_cast<std::size_t>(kScreenW) * kScreenH, 0x07E0);
  f.front() = 0xF800;
  f.back() = 0x001F;
  return f;
}

// A colour as the window shows it; equal within the rounding of 16-bit colours to 24 bits, which
// SDL's blitters do in more than one way.
struct Rgb {
  int r = -1, g = -1, b = -1;
  bool operator==(const Rgb& o) const {
    const auto near = [](int a, int b) { return a >= 0 && b >= 0 && a - b <= 4 && b - a <= 4; };
    return near(r, o.r) && near(g, o.g) && near(b, o.b);
  }
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}
constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// The window surface's pixel at (x, y), as the window shows it.
Rgb shownAt(SDL_Window* w, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return {};
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return {};
  const auto* row =
      static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
  Uint32 px = 0;
  switch (s->format->BytesPerPixel) {
    case 4:
      px = reinterpret_cast<const Uint32*>(row)[x];
      break;
    case 2:
      px = reinterpret_cast<const Uint16*>(row)[x];
      break;
    default:
      break;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(px, s->format, &r, &g, &b);
  return {r, g, b};
}

enum class Kind { kGpu, kCpu };

std::unique_ptr<FramePresenter> presenterOn(SDL_Window* w, Kind kind) {
  return kind == Kind::kGpu ? createGpuPresenter(w, true, false) : createCpuPresenter(w);
}

struct Size {
  int w, h;
};
// Where the frame lands in a window of that size: its top-left pixel at (x, y), `scale` window
// pixels a frame pixel; and a border pixel, or none (-1) where the frame fills the window.
struct Place {
  int x, y, scale;
  int borderX, borderY;
};

class PresenterResize : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The GPU presenter as SDL's software renderer, whatever GL the machine has: it draws into
    // the window surface the test reads, SDL's own memory (no texture behind it, and no GL).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);
    SDL_Quit();
  }
};

TEST_F(PresenterResize, TheFrameFollowsASizeChangeThatSdlDoesNotReport) {
  const struct Case {
    Size from, to;
    Place at;  // in `to`
  } cases[] = {
      // full screen at 1280 x 1024 into the 640 x 480 window: unscaled, filling it
      {{1280, 1024}, {640, 480}, {0, 0, 1, -1, -1}},
      // and back: twice the size between black bars above and below
      {{640, 480}, {1280, 1024}, {0, 32, 2, 5, 5}},
      // a window the player made wider: unscaled, between bars left and right
      {{640, 480}, {800, 480}, {80, 0, 1, 5, 5}},
      // a 1920 x 1080 screen into its 1280 x 960 window
      {{1920, 1080}, {1280, 960}, {0, 0, 2, -1, -1}},
  };
  const std::vector<std::uint16_t> frame = markedFrame();
  for (const Kind kind : {Kind::kGpu, Kind::kCpu}) {
    for (const Case& c : cases) {
      const std::string what = std::string(kind == Kind::kGpu ? "GPU" : "CPU") + " presenter, " +
                               std::to_string(c.from.w) + "x" + std::to_string(c.from.h) + " to " +
                               std::to_string(c.to.w) + "x" + std::to_string(c.to.h);
      SDL_Window* w = SDL_CreateWindow("Form1", 0, 0, c.from.w, c.from.h, SDL_WINDOW_HIDDEN);
      ASSERT_NE(w, nullptr) << SDL_GetError();
      {
        std::unique_ptr<FramePresenter> p = presenterOn(w, kind);
        ASSERT_NE(p, nullptr) << what;
        // Out of full screen, at the first size, with a frame shown there.
        SDL_SetWindowFullscreen(w, 0);
        SDL_SetWindowSize(w, c.from.w, c.from.h);
        p->present(frame.data(), kScreenW * 2);
        // The window takes its new size, and SDL tells no one.
        SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
        SDL_SetWindowSize(w, c.to.w, c.to.h);
        SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        ASSERT_EQ(ww, c.to.w) << what;
        ASSERT_EQ(wh, c.to.h) << what;
        p->present(frame.data(), kScreenW * 2);
        const Place& at = c.at;
        const int right = at.x + kScreenW * at.scale - 1, bottom = at.y + kScreenH * at.scale - 1;
        EXPECT_EQ(shownAt(w, at.x, at.y), kRed) << what << ": the frame's top-left pixel";
        EXPECT_EQ(shownAt(w, at.x + at.scale - 1, at.y + at.scale - 1), kRed) << what;
        EXPECT_EQ(shownAt(w, at.x + at.scale, at.y + at.scale), kGreen) << what;
        EXPECT_EQ(shownAt(w, right - at.scale, bottom - at.scale), kGreen) << what;
        EXPECT_EQ(shownAt(w, right, bottom), kBlue) << what << ": its bottom-right pixel";
        if (c.at.borderX >= 0) {
          EXPECT_EQ(shownAt(w, c.at.borderX, c.at.borderY), kBlack) << what << ": a border";
        }
      }
      SDL_DestroyWindow(w);
    }
  }
}

}  // namespace
}  // namespace pelk
