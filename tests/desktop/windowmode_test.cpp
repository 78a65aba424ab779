#include "desktop/windowmode.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace pelk {
namespace {

TEST(WindowMode, WindowedSizeIsTheLargestMultipleWithinNinetyPercent) {
  struct Case {
    int screenW, screenH, w, h;
  } const cases[] = {
      {1920, 1080, 1280, 960},   // 972 rows: twice (960) just fits
      {1920, 1060, 640, 480},    // 954 rows: it does not
      {1920, 1200, 1280, 960},   // 1080 rows, 1728 columns: twice fits
      {1440, 1200, 1280, 960},   // 1296 columns: 1280 fits
      {1422, 1200, 640, 480},    // 1279.8 columns: 1280 does not
      {1423, 1067, 1280, 960},   // 1280.7 x 960.3: just fits
      {1423, 1066, 640, 480},    // 959.4 rows
      {2560, 1440, 1280, 960},   // 1296 rows: three times would need 1440
      {3840, 2160, 2560, 1920},  // 1944 rows: four times
      {7680, 4320, 5120, 3840},
      {640, 480, 640, 480},  // never smaller than the frame, even where it does not fit
      {800, 600, 640, 480},
      {320, 200, 640, 480},
      {0, 0, 640, 480},
      {-5, 1080, 640, 480},
      {INT_MAX, INT_MAX, 640 * 3019898, 480 * 3019898},
  };
  for (const Case& c : cases) {
    const SDL_Point size = windowedSize(c.screenW, c.screenH);
    EXPECT_EQ(size.x, c.w) << c.screenW << "x" << c.screenH;
    EXPECT_EQ(size.y, c.h) << c.screenW << "x" << c.screenH;
  }
}

SDL_KeyboardEvent key(SDL_Scancode sc, Uint16 mod, Uint8 repeat = 0, Uint32 type = SDL_KEYDOWN) {
  SDL_KeyboardEvent e{};
  e.type = type;
  e.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.repeat = repeat;
  e.keysym.scancode = sc;
  e.keysym.mod = mod;
  return e;
}

TEST(WindowMode, AltEnterTogglesAndNothingElseDoes) {
  EXPECT_TRUE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_LALT)));
  EXPECT_TRUE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_RALT)));
  EXPECT_TRUE(isWindowToggle(key(SDL_SCANCODE_KP_ENTER, KMOD_LALT)));
  EXPECT_TRUE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_NUM)));  // lock keys
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_NONE)));
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_LALT, KMOD_LALT)));
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_SPACE, KMOD_LALT)));
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL)));
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LSHIFT)));
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LGUI)));
  // Held down, the keys toggle once; letting go does nothing.
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_LALT, 1)));
  EXPECT_FALSE(isWindowToggle(key(SDL_SCANCODE_RETURN, KMOD_LALT, 0, SDL_KEYUP)));
}

// Two monitors side by side, of different sizes, tops aligned, and a third to the left of the
// primary (negative coordinates).
const std::vector<SDL_Rect> kMonitors = {
    {0, 0, 1280, 1024}, {1280, 0, 1920, 1080}, {-1920, 0, 1920, 1200}};

TEST(WindowMode, TheDisplayHoldingMostOfAWindowIsTheOneWithTheLargestPart) {
  struct Case {
    SDL_Rect window;
    int display;
    const char* what;
  } const cases[] = {
      {{477, 432, 326, 160}, 0, "wholly on the primary"},
      {{2000, 400, 326, 160}, 1, "wholly on the right"},
      {{-500, 100, 326, 160}, 2, "wholly on the left, at negative x"},
      {{1150, 400, 326, 160}, 1, "across the boundary, 196 of its 326 columns on the right"},
      {{1000, 400, 326, 160}, 0, "across the boundary, 280 columns on the primary"},
      {{1117, 400, 326, 160}, 0, "exactly half on each: the first"},
      // Its middle over the primary, but the primary ends at row 1024 and the right at 1080.
      {{940, 855, 652, 320}, 1, "off the shorter monitor's bottom"},
      {{-100, 900, 300, 200}, 0, "200 x 124 pixels on the primary, 100 x 200 on the left"},
      {{0, 1024, 1280, 56}, -1, "below the primary, beside the right: on none"},
      {{1280, 1080, 100, 100}, -1, "touching the right's corner"},
      {{4000, 0, 100, 100}, -1, "beyond every monitor"},
      {{100, 100, 0, 0}, -1, "empty"},
      {{INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX}, 2, "over all three: the largest"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(displayHoldingMost(c.window, kMonitors), c.display) << c.what;
  EXPECT_EQ(displayHoldingMost({0, 0, 100, 100}, {}), -1);
}

TEST(WindowMode, QtsPixelsBecomeTheWindowSystemsFromTheScreensCorner) {
  struct Case {
    SDL_Rect logical;
    SDL_Point corner;
    double ratio;
    SDL_Rect device;
  } const cases[] = {
      {{477, 432, 326, 160}, {0, 0}, 1, {477, 432, 326, 160}},
      {{1640, 50, 326, 160}, {1280, 0}, 1, {1640, 50, 326, 160}},
      // Twice the pixels: the distances from the screen's corner double, not the coordinates.
      {{1640, 50, 326, 160}, {1280, 0}, 2, {2000, 100, 652, 320}},
      {{470, 427, 326, 160}, {0, 0}, 2, {940, 854, 652, 320}},
      {{-1000, 10, 326, 160}, {-1920, 0}, 2, {-80, 20, 652, 320}},
      // One and a half: each edge rounded on its own, so that windows side by side still touch.
      {{101, 0, 101, 1}, {0, 0}, 1.5, {152, 0, 151, 2}},
      {{202, 0, 101, 1}, {0, 0}, 1.5, {303, 0, 151, 2}},
      {{INT_MAX, INT_MIN, INT_MAX, INT_MAX},
       {INT_MIN, INT_MAX},
       2,
       {INT_MAX, INT_MIN, 0, 0}},  // clamped
  };
  for (const Case& c : cases) {
    const SDL_Rect d = devicePixels(c.logical, c.corner, c.ratio);
    EXPECT_EQ(d.x, c.device.x) << c.logical.x << "," << c.logical.y << " x" << c.ratio;
    EXPECT_EQ(d.y, c.device.y) << c.logical.x << "," << c.logical.y << " x" << c.ratio;
    EXPECT_EQ(d.w, c.device.w) << c.logical.x << "," << c.logical.y << " x" << c.ratio;
    EXPECT_EQ(d.h, c.device.h) << c.logical.x << "," << c.logical.y << " x" << c.ratio;
  }
}

}  // namespace
}  // namespace pelk
