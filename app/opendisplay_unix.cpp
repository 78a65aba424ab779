// Why no display opened, on a Unix desktop: an X server (DISPLAY) or a Wayland compositor
// (WAYLAND_DISPLAY), reached through the Qt platform plugin for it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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

// The X server's local socket for DISPLAY ":N" or ":N.S" exists: a server listens there, or
// did. False for any other form of name (a host's), which is tried once only.
bool localXSocket(const std::string& name) {
  if (name.size() < 2 || name[0] != ':') return false;
  const std::string number = name.substr(1, name.find('.') - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  struct stat st {};
  return ::stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A connection to the X server named `name` on which the server answered a request; nullptr
// when it closed or refused it.
xcb_connection_t* answeringX(const char* name) {
  xcb_connection_t* c = xcb_connect(name, nullptr);
  if (xcb_connection_has_error(c) == 0) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool answered = reply != nullptr;
    std::free(reply);
    if (answered && xcb_connection_has_error(c) == 0) return c;
  }
  xcb_disconnect(c);
  return nullptr;
}

// How a Wayland connection answers its first request.
enum class Answer { kAnswers, kFails, kSilent };

// Asks whatever listens at WAYLAND_DISPLAY to answer a sync, as a compositor does at once; a
// listener of another kind (an X server) closes the connection or breaks it. Waits at most
// kWaitMs for the answer.
Answer waylandReplies(const char* name) {
  constexpr int kWaitMs = 5000;
  wl_display* display = wl_display_connect(name);
  if (display == nullptr) return Answer::kSilent;  // nothing listens: the toolkit says so
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  static const wl_callback_listener listener{
      [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback_add_listener(sync, &listener, &done);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  Answer answer = Answer::kSilent;
  for (;;) {
    if (wl_display_dispatch_pending(display) < 0) {
      answer = Answer::kFails;
      break;
    }
    if (done) {
      answer = Answer::kAnswers;
      break;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      answer = Answer::kFails;
      break;
    }
    if (wl_display_prepare_read(display) != 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) {
      wl_display_cancel_read(display);
      continue;
    }
    if (ready <= 0) {
      wl_display_cancel_read(display);
      break;  // silent: the toolkit decides
    }
    if (wl_display_read_events(display) < 0) {
      answer = Answer::kFails;
      break;
    }
  }
  wl_callback_destroy(sync);
  wl_display_disconnect(display);
  return answer;
}

}  // namespace

std::shared_ptr<void> holdDisplay() {
  // The toolkit opens X where QT_QPA_PLATFORM names no platform, or names xcb.
  const std::string platform = variable("QT_QPA_PLATFORM");
  if (!platform.empty() && platform.find("xcb") == std::string::npos) return {};
  const std::string x = variable("DISPLAY");
  if (x.empty()) return {};
  // A server that resets answers again within moments; where nothing listens there is nothing
  // to wait for.
  constexpr auto kResetWait = std::chrono::seconds(2);
  const auto deadline = std::chrono::steady_clock::now() + kResetWait;
  const bool local = localXSocket(x);
  for (;;) {
    if (xcb_connection_t* c = answeringX(x.c_str())) {
      return std::shared_ptr<void>(
          c, [](void* held) { xcb_disconnect(static_cast<xcb_connection_t*>(held)); });
    }
    if (!local || std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string whyDisplayCannotWork() {
  // Only a Wayland display is looked at, and only where no X server is named as well.
  const std::string platform = variable("QT_QPA_PLATFORM");
  if (!platform.empty() && platform.find("wayland") == std::string::npos) return {};
  const std::string wayland = variable("WAYLAND_DISPLAY");
  if (wayland.empty() || !variable("DISPLAY").empty()) return {};
  if (waylandReplies(wayland.c_str()) != Answer::kFails) return {};
  return "\"" + wayland +
         "\" (WAYLAND_DISPLAY) answers, but not as a Wayland compositor; is that a compositor's "
         "socket?";
}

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

// Qt's Wayland plugin says one of these, then ends the program (_exit(1)), when the connection
// to the compositor breaks or fails on a protocol error.
bool saysDisplayLost(const QString& text) {
  return text.startsWith(QLatin1String("The Wayland connection broke")) ||
         text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

std::string whyLostWhileOpening(const std::string& said) {
  const std::string wayland = variable("WAYLAND_DISPLAY");
  if (wayland.empty()) return said;
  // Whatever listens there answered, but not as a compositor does (an X server's socket, say),
  // or the compositor went away as the launcher opened.
  return "the Wayland connection to \"" + wayland +
         "\" (WAYLAND_DISPLAY) failed as it opened; is a Wayland compositor listening there? (" +
         said + ")";
}

}  // namespace pelk
