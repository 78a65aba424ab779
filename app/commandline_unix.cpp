// The help's lines about the system where the desktop is X11 or Wayland.
#include "app/commandline.h"

namespace pelk {

const char* systemHelp() {
  return "It needs a graphical desktop (on Linux X11, or Wayland with qt6-wayland installed).\n";
}

}  // namespace pelk
