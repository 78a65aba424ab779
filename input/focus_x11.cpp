// The keyboard focus on X11. A window manager that ends leaves the focus to the X server, which
// gives it to whatever window is under the pointer or to none; SDL then gives key presses to no
// window. Without a manager the game window asks the server for the focus itself.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "input/focus.h"

namespace pelk {
namespace {

bool xRefused = false;

extern "C" int noteRefusal(Display*, XErrorEvent*) {
  xRefused = true;
  return 0;
}

// Makes the requests of `requests` and waits for the server's answer to each, with a refusal (a
// window that is gone) noted instead of handled by SDL's handler, which ends the program. False
// if one was refused.
template <class Requests>
bool answered(Display* d, Requests requests) {
  XSync(d, False);
  xRefused = false;
  const XErrorHandler previous = XSetErrorHandler(noteRefusal);
  requests();
  XSync(d, False);
  XSetErrorHandler(previous);
  return !xRefused;
}

// The window named by the WINDOW property `name` of `w`; 0 when there is none.
Window windowProperty(Display* d, Window w, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;  // NOLINT(google-runtime-int): Xlib's own types
  unsigned char* data = nullptr;
  unsigned long value = 0;  // NOLINT(google-runtime-int): a 32-bit item as Xlib gives it
  if (XGetWindowProperty(d, w, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    std::memcpy(&value, data, sizeof value);  // 32-bit items come as longs
  }
  if (data != nullptr) XFree(data);
  return value;
}

// A window manager runs on `screen`: it owns the ICCCM selection WM_Sn, or the root names, in
// _NET_SUPPORTING_WM_CHECK, a window that is still there and names itself (EWMH). A manager that
// died leaves the root's property behind, naming a window that went with it.
bool windowManagerRunning(Display* d, int screen) {
  const std::string selection = "WM_S" + std::to_string(screen);
  if (XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False)) != 0) return true;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Window named = 0, itself = 0;
  const bool ok = answered(d, [&] {
    named = windowProperty(d, RootWindow(d, screen), check);
    if (named != 0) itself = windowProperty(d, named, check);
  });
  return ok && named != 0 && itself == named;
}

}  // namespace

bool takeFocusWithoutWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* d = info.info.x11.display;
  const Window w = info.info.x11.window;
  XWindowAttributes attributes{};
  Status got = 0;
  if (!answered(d, [&] { got = XGetWindowAttributes(d, w, &attributes); }) || got == 0 ||
      attributes.map_state != IsViewable) {
    return false;
  }
  if (windowManagerRunning(d, XScreenNumberOfScreen(attributes.screen))) return false;
  return answered(d, [&] { XSetInputFocus(d, w, RevertToParent, CurrentTime); });
}

}  // namespace pelk
