// The real game window under Xvfb with a window manager: boxes, a colour-keyed picture and
// text, flipped, and checked in a screenshot of the X screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "display/text.h"
#include "tests/display/support.h"

namespace pelk::testing {
namespace {

using namespace std::chrono_literals;

// How long a step may wait for the X server, the window manager or the screen.
constexpr auto kDeadline = 60s;

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  std::uint16_t at565(int x, int y) const {
    const unsigned char* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
    return rgb565(p[0], p[1], p[2]);
  }
};

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The X screen and its window manager come from tests/e2e/with-x.sh.
    const char* d = std::getenv("DISPLAY");
    ASSERT_TRUE(d != nullptr && *d != '\0') << "runs on the X screen of tests/e2e/with-x.sh";
    display = d;
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    setSystem(&system);
    resetHeadlessScreen();
    sdlWindow = SDL_CreateWindow("Form1", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                                 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
    window = std::make_unique<SdlWindow>(sdlWindow);
  }

  void TearDown() override {
    if (sdlWindow != nullptr) {
      releasedisplay();
      // The window and SDL stay until the process ends, right after this test: destroying a GL
      // window unloads the GL driver, whose lifetime allocations the leak checker could then
      // no longer name, and so not suppress.
      setSystem(nullptr);
    }
  }

  Image screenshot() {
    Image img;
    const std::string cmd =
        "/usr/bin/xwd -root -silent -display " + display + " | /usr/bin/convert xwd:- ppm:-";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return img;
    // The PPM header: "P6", width, height, maximum, with '#' comments between.
    auto token = [p] {
      std::string t;
      int c;
      while ((c = std::fgetc(p)) != EOF) {
        if (c == '#') {
          while ((c = std::fgetc(p)) != EOF && c != '\n') {
          }
        } else if (std::isspace(c)) {
          if (!t.empty()) break;
        } else {
          t += static_cast<char>(c);
        }
      }
      return t;
    };
    const std::string magic = token(), tw = token(), th = token(), tmax = token();
    if (magic == "P6" && tmax == "255") {
      img.w = std::stoi(tw);
      img.h = std::stoi(th);
      img.rgb.resize(static_cast<std::size_t>(img.w * img.h * 3));
      if (std::fread(img.rgb.data(), 1, img.rgb.size(), p) != img.rgb.size()) img.w = img.h = 0;
    }
    pclose(p);
    return img;
  }

  HeadlessSystem system;
  std::string display;
  SDL_Window* sdlWindow = nullptr;
  std::unique_ptr<SdlWindow> window;
  TempDir dir;
};

TEST_F(Screen, FullScreenPictureIsWhatTheOperationsPromise) {
  ASSERT_TRUE(createdx());
  ASSERT_TRUE(initdisplay(*window));
  // The window manager makes the window cover the screen.
  int w = 0, h = 0;
  for (const auto end = std::chrono::steady_clock::now() + kDeadline;
       (w != 1280 || h != 1024) && std::chrono::steady_clock::now() < end;) {
    SDL_PumpEvents();
    std::this_thread::sleep_for(20ms);
    SDL_GetRendererOutputSize(SDL_GetRenderer(sdlWindow), &w, &h);
  }
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 1024);

  // A blue picture with a black and a near-black hole, keyed out.
  const std::string bmp = dir.file("pic.bmp");
  writeBmp(bmp, 40, 40, [](int x, int y) {
    if (x >= 10 && x < 30 && y >= 10 && y < 30) return x < 20 ? Rgb{0, 0, 0} : Rgb{7, 3, 7};
    return Rgb{0, 0, 255};
  });
  auto pic = loadbitmap(dd, bmp, 1, 1, 1);
  ASSERT_TRUE(pic);

  auto drawFrame = [&] {
    backbuffer->SetForeColor(0);
    backbuffer->SetFillColor(RGB(255, 255, 255));
    backbuffer->DrawBox(0, 0, 640, 480);
    backbuffer->SetForeColor(RGB(255, 0, 0));
    backbuffer->SetFillColor(RGB(0, 255, 184));
    backbuffer->DrawBox(20, 20, 120, 80);
    backbuffer->SetFillColor(RGB(199, 25, 82));
    backbuffer->DrawBox(600, 400, 700, 500);  // clipped at the corner
    backbuffer->BltFast(200, 100, pic.get(), RECT{0, 0, 40, 40}, DDBLTFAST_SRCCOLORKEY);
    backbuffer->SetForeColor(0);
    backbuffer->DrawText(300, 200, "COUNT", false);
  };
  drawFrame();

  // What the operations promise, on the back buffer.
  EXPECT_EQ(backbuffer->pixel(20, 20), rgb565(255, 0, 0));
  EXPECT_EQ(backbuffer->pixel(119, 79), rgb565(255, 0, 0));
  EXPECT_EQ(backbuffer->pixel(60, 50), rgb565(0, 255, 184));
  EXPECT_EQ(backbuffer->pixel(120, 80), 0xFFFF);
  EXPECT_EQ(backbuffer->pixel(639, 479), rgb565(199, 25, 82));
  EXPECT_EQ(backbuffer->pixel(205, 105), rgb565(0, 0, 255));
  EXPECT_EQ(backbuffer->pixel(215, 115), 0xFFFF);  // black hole keyed out
  EXPECT_EQ(backbuffer->pixel(225, 125), 0xFFFF);  // near-black too
  int letters = 0;
  const SDL_Point box = text::size("COUNT");
  for (int y = 200; y < 200 + box.y; ++y) {
    for (int x = 300; x < 300 + box.x; ++x) {
      const std::uint16_t p = backbuffer->pixel(x, y);
      EXPECT_TRUE(p == 0 || p == 0xFFFF) << x << ", " << y;
      letters += p == 0;
    }
  }
  EXPECT_GT(letters, 40);

  // And on the screen: the 640 x 480 picture scaled by 2 into 1280 x 960, black bars of 32
  // rows above and below. Frames are flipped until the screen shows it, up to the deadline.
  auto misses = [&](const Image& img) {
    std::vector<std::string> out;
    auto miss = [&](int sx, int sy, std::uint16_t want) {
      if (out.size() < 10 && img.at565(sx, sy) != want) {
        char line[96];
        std::snprintf(line, sizeof line, "screen at %d, %d is %04x, want %04x", sx, sy,
                      img.at565(sx, sy), want);
        out.emplace_back(line);
      }
    };
    if (img.w != 1280 || img.h != 1024) {
      out.push_back("screenshot of " + std::to_string(img.w) + " x " + std::to_string(img.h));
      return out;
    }
    const double scale = std::min(img.w / 640.0, img.h / 480.0);
    const int vw = static_cast<int>(std::floor(640 * scale)),
              vh = static_cast<int>(std::floor(480 * scale));
    const int ox = (img.w - vw) / 2, oy = (img.h - vh) / 2;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        miss(ox + static_cast<int>((x + 0.5) * scale), oy + static_cast<int>((y + 0.5) * scale),
             backbuffer->pixel(x, y));
      }
    }
    for (int x = 0; x < img.w; x += 7) {
      miss(x, 0, 0);
      miss(x, oy - 1, 0);
      miss(x, img.h - 1, 0);
    }
    return out;
  };
  std::vector<std::string> seen;
  for (const auto end = std::chrono::steady_clock::now() + kDeadline;;) {
    drawFrame();
    primary->Flip(backbuffer.get(), 0);
    SDL_PumpEvents();
    seen = misses(screenshot());
    if (seen.empty() || std::chrono::steady_clock::now() >= end) break;
  }
  for (const std::string& m : seen) ADD_FAILURE() << m;

  releasedisplay();
  EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(SDL_GetRenderer(sdlWindow), nullptr);
}

// The CPU presenter: the same picture in the same place, with no GL library in the process.
TEST_F(Screen, CpuPresenterShowsTheSamePictureWithoutGl) {
  system.cpuPresenter = true;
  ASSERT_TRUE(createdx());
  ASSERT_TRUE(initdisplay(*window));
  EXPECT_EQ(SDL_GetRenderer(sdlWindow), nullptr);
  // A frame of stripes a pixel wide, so that any column or row off by one shows.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      setPixel(*backbuffer, x, y, static_cast<std::uint16_t>((x * 7 + y * 13) * 2111));
    }
  }
  int w = 0, h = 0;
  for (int i = 0; i < 250 && (w != 1280 || h != 1024); ++i) {
    primary->Flip(backbuffer.get(), 0);
    SDL_PumpEvents();
    std::this_thread::sleep_for(20ms);
    SDL_GetWindowSize(sdlWindow, &w, &h);
  }
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 1024);
  for (int i = 0; i < 5; ++i) primary->Flip(backbuffer.get(), 0);

  // Every frame pixel on both screen pixels of its diagonal; the borders black.
  const auto expectShown = [&](const Image& img) {
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 1024);
    int misses = 0;
    for (int y = 0; y < 480 && misses < 10; ++y) {
      for (int x = 0; x < 640 && misses < 10; ++x) {
        for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 1}}) {
          const int sx = 2 * x + dx, sy = 32 + 2 * y + dy;
          if (img.at565(sx, sy) != backbuffer->pixel(x, y)) {
            ADD_FAILURE() << "screen at " << sx << ", " << sy << " is " << std::hex
                          << img.at565(sx, sy) << ", back buffer " << backbuffer->pixel(x, y);
            ++misses;
          }
        }
      }
    }
    for (int x = 0; x < img.w; x += 7) {
      EXPECT_EQ(img.at565(x, 0), 0) << x;
      EXPECT_EQ(img.at565(x, 31), 0) << x;
      EXPECT_EQ(img.at565(x, 992), 0) << x;
      EXPECT_EQ(img.at565(x, img.h - 1), 0) << x;
    }
  };
  expectShown(screenshot());

  // Only the rows that changed are sent again: a band in the middle, then a row at each edge,
  // each with its own pixels in another order, must show.
  for (const auto& rows : {std::vector<int>{240, 241, 242}, std::vector<int>{0, 479}}) {
    for (const int y : rows) {
      for (int x = 0; x < 640; ++x) {
        setPixel(*backbuffer, x, y, static_cast<std::uint16_t>(((639 - x) * 7 + y * 13) * 2111));
      }
    }
    for (int i = 0; i < 3; ++i) primary->Flip(backbuffer.get(), 0);
    expectShown(screenshot());
  }

  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    for (const char* driver : {"_dri.so", "libgallium", "libGLX_mesa", "libEGL_mesa"}) {
      EXPECT_EQ(line.find(driver), std::string::npos) << line;
    }
  }
  releasedisplay();
  EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
}

}  // namespace
}  // namespace pelk::testing
