// Mapping and unmapping the game window at once on X11, as SDL's own X11 driver does it (a map
// raised and its MapNotify awaited; a withdrawal and its UnmapNotify awaited), without the wait
// for the window manager that SDL adds for a window in full screen.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "present/windowmap.h"

namespace pelk {
namespace {

struct XWindow {
  Display* display = nullptr;
  Window window = 0;
};

// The X11 window of `w`; none on another window system.
XWindow x11Of(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (w == nullptr || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) {
    return {};
  }
  return {info.info.x11.display, info.info.x11.window};
}

extern "C" Bool isEvent(Display*, XEvent* e, XPointer wanted) {
  const auto* want = reinterpret_cast<const XEvent*>(wanted);
  return static_cast<Bool>(e->type == want->type && e->xany.window == want->xany.window);
}

// Waits for the event of `type` about `window` (SDL selects StructureNotify on its windows),
// leaving every other event to SDL.
void awaitEvent(const XWindow& x, int type) {
  XEvent want{};
  want.type = type;
  want.xany.window = x.window;
  XEvent got;
  XIfEvent(x.display, &got, isEvent, reinterpret_cast<XPointer>(&want));
}

}  // namespace

bool mapAtOnce(SDL_Window* window) {
  const XWindow x = x11Of(window);
  if (x.display == nullptr) return false;
  XWindowAttributes a;
  if (XGetWindowAttributes(x.display, x.window, &a) == 0) return false;
  if (a.map_state == IsUnmapped) {
    XMapRaised(x.display, x.window);
    awaitEvent(x, MapNotify);
  }
  return true;
}

bool unmapAtOnce(SDL_Window* window) {
  const XWindow x = x11Of(window);
  if (x.display == nullptr) return false;
  XWindowAttributes a;
  if (XGetWindowAttributes(x.display, x.window, &a) == 0) return false;
  if (a.map_state != IsUnmapped) {
    XWithdrawWindow(x.display, x.window, XScreenNumberOfScreen(a.screen));
    awaitEvent(x, UnmapNotify);
  }
  XFlush(x.display);
  return true;
}

}  // namespace pelk
