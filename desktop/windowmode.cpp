#include "windowmode.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/system.h"
#include "pointer.h"

namespace pelk {
namespace {

// Notes where the pointer really is each time SDL says the window's size changed.
struct PointerWatch {
  Uint32 window;
  std::optional<SDL_Point> at;

  static int SDLCALL onEvent(void* self, SDL_Event* e) {
    auto* w = static_cast<PointerWatch*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == w->window &&
        e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      w->at = pointerOnScreen();
    }
    return 0;
  }
};

// SDL_SetWindowFullscreen with the pointer left where it is. Once the window's size has changed,
// SDL puts the pointer back where it last saw it in the window: a move it had not yet been told
// of (one made while the window manager changed the window, say) is undone so, and where the
// window moved the pointer lands elsewhere on the screen. Where the pointer really is is read
// as SDL reports the new size, just before that, and the pointer put back there.
int setFullscreen(SDL_Window* window, Uint32 flags) {
  PointerWatch watch{SDL_GetWindowID(window), std::nullopt};
  SDL_AddEventWatch(&PointerWatch::onEvent, &watch);
  const int rc = SDL_SetWindowFullscreen(window, flags);
  SDL_DelEventWatch(&PointerWatch::onEvent, &watch);
  if (watch.at) SDL_WarpMouseGlobal(watch.at->x, watch.at->y);
  return rc;
}

}  // namespace

SDL_Point windowedSize(int screenW, int screenH) {
  constexpr std::int64_t kW = kScreenW, kH = kScreenH;
  // 640 k <= 0.9 W, in whole numbers: 10 * 640 k <= 9 W.
  const std::int64_t byW = 9 * static_cast<std::int64_t>(std::max(screenW, 0)) / (10 * kW);
  const std::int64_t byH = 9 * static_cast<std::int64_t>(std::max(screenH, 0)) / (10 * kH);
  const int k = static_cast<int>(std::max<std::int64_t>(1, std::min(byW, byH)));
  return {static_cast<int>(kW) * k, static_cast<int>(kH) * k};
}

bool isWindowToggle(const SDL_KeyboardEvent& key) {
  const bool enter =
      key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
  const auto mod = static_cast<unsigned>(key.keysym.mod);
  return key.type == SDL_KEYDOWN && key.repeat == 0 && enter && (mod & KMOD_ALT) != 0 &&
         (mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) == 0;
}

bool setWindowed(SDL_Window* window, bool windowed) {
  if (!windowed) {
    SDL_SetWindowResizable(window, SDL_FALSE);
    SDL_SetWindowBordered(window, SDL_FALSE);
    return setFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  SDL_Rect screen{0, 0, kScreenW, kScreenH};
  SDL_GetDisplayBounds(display, &screen);
  const SDL_Point size = windowedSize(screen.w, screen.h);
  if (setFullscreen(window, 0) != 0) return false;
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  SDL_SetWindowSize(window, size.x, size.y);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  return true;
}

}  // namespace pelk
