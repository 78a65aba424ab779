// X11 and Wayland: the launcher is a plain window, and the window manager keeps the place Qt
// gives it (or, on Wayland, places it itself whatever the program asks).
#include "toplevel.h"

namespace pelk {

Qt::WindowType launcherWindowType() {
  return Qt::Window;
}

void keepPlaceOnceShown(QWidget*, const QRect&) {}

}  // namespace pelk
