// Alt+Enter through the desktop's real event pump, on SDL's offscreen video: however many come
// in one pass, the game window changes its mode at most once, to the mode asked for last.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/desktop.h"

namespace pelk {
namespace {

struct NoView : GameViewEvents {
  void pointerMoved(int, int, float, float) override {}
  void pointerPressed(int, int, float, float) override {}
  void closeRequested() override {}
};

// Counts the size changes SDL reports for one window as they happen: each change of mode makes
// them, in the pass that makes it.
struct SizeChanges {
  Uint32 window = 0;
  int count = 0;
  static int SDLCALL onEvent(void* self, SDL_Event* e) {
    auto* c = static_cast<SizeChanges*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == c->window &&
        e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      ++c->count;
    }
    return 0;
  }
};

void pushAltEnter(Uint32 window) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = window;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

struct Pass {
  bool fullScreen;  // after the pass
  int sizeChanges;  // during it
};

// A game window in full screen gets `presses` Alt+Enter, all before one pass of the pump.
Pass onePassOf(int presses) {
  SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);  // as SDL reads it, on every system
  DesktopSystem desktop;
  NoView view;
  std::unique_ptr<Window> window = desktop.createGameWindow(view);
  EXPECT_NE(window, nullptr) << SDL_GetError();
  if (window == nullptr) return {};
  SDL_ShowWindow(window->sdl());  // as the first frame does
  desktop.DoEvents();
  SizeChanges changes{SDL_GetWindowID(window->sdl())};
  for (int i = 0; i < presses; ++i) pushAltEnter(changes.window);
  SDL_AddEventWatch(&SizeChanges::onEvent, &changes);
  desktop.DoEvents();
  SDL_DelEventWatch(&SizeChanges::onEvent, &changes);
  return {(SDL_GetWindowFlags(window->sdl()) & SDL_WINDOW_FULLSCREEN) != 0, changes.count};
}

TEST(WindowToggles, ABurstInOnePassChangesTheModeOnceToTheLastAskedFor) {
  const Pass one = onePassOf(1);
  EXPECT_FALSE(one.fullScreen);
  ASSERT_GT(one.sizeChanges, 0) << "a change of mode that SDL does not report cannot be counted";
  const struct Case {
    int presses;
    bool fullScreen;
    int sizeChanges;
  } cases[] = {
      {0, true, 0},
      {2, true, 0},
      {3, false, one.sizeChanges},
      {50, true, 0},
      {51, false, one.sizeChanges},
  };
  for (const Case& c : cases) {
    const Pass pass = onePassOf(c.presses);
    EXPECT_EQ(pass.fullScreen, c.fullScreen) << c.presses << " Alt+Enter";
    EXPECT_EQ(pass.sizeChanges, c.sizeChanges) << c.presses << " Alt+Enter";
  }
}

}  // namespace
}  // namespace pelk
