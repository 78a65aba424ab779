#include "desktop/windowmode.h"

#include <gtest/gtest.h>

#include <climits>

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

}  // namespace
}  // namespace pelk
