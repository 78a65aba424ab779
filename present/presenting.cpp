// What every presenter does to its window.
#include "present/presenting.h"

#include "present/windowmap.h"

namespace pelk {

PixelLayout layoutOf(const SDL_PixelFormat& f) {
  return {f.BytesPerPixel, f.Rmask, f.Gmask, f.Bmask, f.Amask};
}

namespace presenting {

void leaveFullScreenOf(Uint32 windowId) {
  if (windowId == 0) return;
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (w == nullptr) return;
  // Off the screen first: SDL then leaves full screen without waiting for the window manager.
  if (unmapAtOnce(w)) SDL_HideWindow(w);
  SDL_SetWindowFullscreen(w, 0);
}

bool mapForFirstFrame(SDL_Window* w, bool& first) {
  if (!first) return false;
  first = false;
  if ((SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0) return false;
  if (mapAtOnce(w)) return true;
  shownWithFirstFrame(w);
  return false;
}

void shownWithFirstFrame(SDL_Window* w) {
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
}

}  // namespace presenting
}  // namespace pelk
