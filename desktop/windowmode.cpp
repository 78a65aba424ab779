#include "windowmode.h"

#include <algorithm>
#include <cstdint>

#include "platform/system.h"
#include "pointer.h"

namespace pelk {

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
    return setFullscreenKeepingPointer(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  SDL_Rect screen{0, 0, kScreenW, kScreenH};
  SDL_GetDisplayBounds(display, &screen);
  const SDL_Point size = windowedSize(screen.w, screen.h);
  if (setFullscreenKeepingPointer(window, 0) != 0) return false;
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  SDL_SetWindowSize(window, size.x, size.y);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  return true;
}

}  // namespace pelk
