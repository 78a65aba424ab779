// Why no display opened, on a Unix desktop: an X server (DISPLAY) or a Wayland compositor
// (WAYLAND_DISPLAY), reached through the Qt platform plugin for it.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/opendisplay.h"

// Xlib last: its macros (None, Bool, Status) clash with most other headers.
#include <X11/Xlib.h>

namespace pelk {

namespace {

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

bool xDisplayOpens(const std::string& name) {
  Display* d = XOpenDisplay(name.c_str());
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

// A compositor listens on the socket named by WAYLAND_DISPLAY: an absolute path, or a name in
// XDG_RUNTIME_DIR.
bool waylandAnswers(const std::string& name) {
  const std::string path = name.front() == '/' ? name : variable("XDG_RUNTIME_DIR") + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

}  // namespace

std::string whyNoDisplay() {
  const std::string platform = variable("QT_QPA_PLATFORM");
  if (!platform.empty()) {
    return "Qt's platform plugin \"" + platform + "\" (QT_QPA_PLATFORM) could not start" +
           (platform.find("wayland") != std::string::npos ? "; is qt6-wayland installed?" : "");
  }
  const std::string x = variable("DISPLAY");
  const std::string wayland = variable("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty()) {
    return "neither DISPLAY nor WAYLAND_DISPLAY is set; start pelk from a graphical desktop";
  }
  std::string why;
  if (!x.empty()) {
    why = xDisplayOpens(x) ? "the X display \"" + x + "\" answers, but Qt could not use it"
                           : "the X display \"" + x + "\" cannot be opened";
  }
  if (!wayland.empty()) {
    if (!why.empty()) why += "; ";
    why += waylandAnswers(wayland) ? "the Wayland compositor \"" + wayland +
                                         "\" answers, but Qt could not use it; is qt6-wayland "
                                         "installed?"
                                   : "no Wayland compositor answers at \"" + wayland + "\"";
  }
  return why;
}

}  // namespace pelk
