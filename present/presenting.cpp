// What every presenter does to its window.
#include "present/presenting.h"

namespace pelk {

PixelLayout layoutOf(const SDL_PixelFormat& f) {
  return {f.BytesPerPixel, f.Rmask, f.Gmask, f.Bmask, f.Amask};
}

namespace presenting {

void leaveFullScreenOf(Uint32 windowId) {
  if (windowId == 0) return;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_SetWindowFullscreen(w, 0);
}

void mapForFirstFrame(SDL_Window* w, bool& first) {
  if (!first) return;
  first = false;
  if ((SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) == 0) {
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
  }
}

}  // namespace presenting
}  // namespace pelk
