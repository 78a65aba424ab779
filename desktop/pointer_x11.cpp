// The pointer on X11, asked over the application's own display connection.
#include <QGuiApplication>

#include "pointer.h"

// Xlib last: its macros (None, Bool, Status) would clash with the Qt headers.
#include <X11/Xlib.h>

namespace pelk {

std::optional<SDL_Point> pointerOnScreen() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* d = x11 == nullptr ? nullptr : x11->display();
  if (d == nullptr) return std::nullopt;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &mask)) {
    return std::nullopt;  // on another screen of the display
  }
  return SDL_Point{rootX, rootY};
}

}  // namespace pelk
