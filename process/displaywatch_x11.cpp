// The display connection on X11: Xlib's handler for a connection that is gone, the application's
// connection and its descriptor.
#include <unistd.h>

#include <QGuiApplication>
#include <functional>
#include <utility>

#include "process/lifecycle.h"

// Xlib last: its macros (None, Bool, Status) would clash with the Qt headers.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

namespace pelk {
namespace {

std::function<void()> lastWordsOnLoss;

// Xlib calls this when the connection is gone, from inside the call that found it, on the
// game's thread. Nothing may touch the display any more: not the renderer's teardown, nor the
// destructors that exit() would run.
extern "C" int onDisplayLost(Display*) {
  if (lastWordsOnLoss) lastWordsOnLoss();
  sayDisplayLost();
  ::_exit(1);
}

}  // namespace

void beforeDisplayLost(std::function<void()> lastWords) {
  lastWordsOnLoss = std::move(lastWords);
}

void watchDisplayConnection() {
  XSetIOErrorHandler(onDisplayLost);
}

void* applicationDisplay() {
  // Only a GUI application has a display connection (a plain QCoreApplication has none).
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 == nullptr ? nullptr : x11->display();
}

int displayConnection() {
  auto* display = static_cast<Display*>(applicationDisplay());
  return display == nullptr ? -1 : ConnectionNumber(display);
}

}  // namespace pelk
