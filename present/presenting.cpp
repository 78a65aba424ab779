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

// On X11 this call still blocks for 100 ms once the first frame is on the screen, and no order
// of calls, hint or event of ours avoids it with SDL 2.26. Every way into SDL's "shown" state
// (SDL_ShowWindow, or the MapNotify its pump reads) runs its full-screen update, which on a
// mapped window asks the window manager for full screen and then polls the window's place and
// size until it has moved twice and changed size, or 100 ms have passed. A window already mapped
// at the screen's size never changes, so the poll always runs out. The update is skipped only
// where SDL has already made this window its display's full-screen window, which that same
// update alone does, or while the window is unmapped, which it cannot be with the frame on it.
// The poll reads the server's geometry, so a configure event sent by us changes nothing, and
// SDL 2.26 has no hint for it. Leaving SDL to think the window hidden, or windowed at the
// screen's size, would skip it, but then SDL's own full-screen toggle, hiding and minimising on
// focus loss would act on a state that is not the window's.
void shownWithFirstFrame(SDL_Window* w) {
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
}

}  // namespace presenting
}  // namespace pelk
