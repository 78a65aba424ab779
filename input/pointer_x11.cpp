// The pointer on X11: asked over the application's own display connection, and kept in place
// over SDL's connection while the game window changes its mode.
#include "input/pointer.h"

// X11 headers last: their macros (None, Bool, Status) clash with most other headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace pelk {
namespace {

std::optional<SDL_Point> pointerOn(Display* d) {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &mask)) {
    return std::nullopt;  // on another screen of the display
  }
  return SDL_Point{rootX, rootY};
}

// Holds the display and notes where the pointer is when SDL says the window's size changed.
struct PointerHold {
  Display* display;
  Uint32 window;
  bool held = false;
  std::optional<SDL_Point> at;

  static int SDLCALL onEvent(void* self, SDL_Event* e) {
    auto* h = static_cast<PointerHold*>(self);
    if (!h->held && e->type == SDL_WINDOWEVENT && e->window.windowID == h->window &&
        e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      XGrabServer(h->display);
      h->held = true;
      h->at = pointerOn(h->display);
    }
    return 0;
  }
};

}  // namespace

std::optional<SDL_Point> pointerOnScreen(void* display) {
  if (display == nullptr) return std::nullopt;
  return pointerOn(static_cast<Display*>(display));
}

int setFullscreenKeepingPointer(SDL_Window* window, Uint32 flags) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return SDL_SetWindowFullscreen(window, flags);
  }
  // SDL's own connection: SDL's requests go on while the display is held for it.
  PointerHold hold{info.info.x11.display, SDL_GetWindowID(window), false, std::nullopt};
  SDL_AddEventWatch(&PointerHold::onEvent, &hold);
  const int rc = SDL_SetWindowFullscreen(window, flags);
  SDL_DelEventWatch(&PointerHold::onEvent, &hold);
  if (hold.at) {
    XWarpPointer(hold.display, 0, DefaultRootWindow(hold.display), 0, 0, 0, 0, hold.at->x,
                 hold.at->y);
  }
  if (hold.held) XUngrabServer(hold.display);
  XFlush(hold.display);
  return rc;
}

}  // namespace pelk
