// pelk-process-probe: a program the process tests start, told what to do by its environment (a
// started program gets no arguments).
//
//   PELK_PROBE=report     appends a report on itself to the file $PELK_PROBE_REPORT: "copy N"
//                         (N from $PELK_PROBE_COPY, 0 when unset), "exe PATH" and "data PATH"
//                         (the desktop's exePath and dataFolder, in bytes), "fd N" for each open
//                         descriptor, "blocked" and "ignored" (its signal masks, as /proc gives
//                         them in hex) and "leader" (1 when it leads a session of its own), then
//                         "end". Below $PELK_PROBE_CHAIN it then relaunches itself as the game
//                         does (startProgram(exePath())), as copy N + 1, after opening one more
//                         descriptor that nobody closes (as the game's font once was), and with
//                         PELK_PROBE_REPLACE=1 after putting a new copy of its file in its place
//                         (an upgrade while it runs); the last copy writes "done".
//   PELK_PROBE=lifecycle  the program's end on signals (process/lifecycle.h) over a Qt event
//                         loop (on Qt's offscreen platform): writes "ready" to stdout once the
//                         handlers are in place, then runs the loop, or with PELK_PROBE_STUCK=1
//                         waits outside it for good, as a loop stuck in a reply from the display
//                         server would; with PELK_PROBE_STUCK=write it writes to stdout until
//                         that fails, says how on stderr ("write: EPIPE") and exits.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/desktop.h"
#include "process/lifecycle.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

int envNumber(const char* name) {
  return std::atoi(env(name).c_str());
}

// The value of a line "NAME:\tVALUE" of /proc/self/status.
std::string statusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) {
      const auto at = line.find_first_not_of(" \t", name.size() + 1);
      return at == std::string::npos ? std::string() : line.substr(at);
    }
  }
  return {};
}

int report(int argc, char** argv) {
  // What the copy was started with, looked at before anything else is opened or changed; the
  // listing's own descriptor is left out.
  std::string started;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path(), gone).string().rfind("/proc/", 0) == 0) {
      continue;
    }
    if (!gone) started += "fd " + entry.path().filename().string() + "\n";
  }
  started += "blocked " + statusField("SigBlk") + "\n";
  started += "ignored " + statusField("SigIgn") + "\n";
  started += "leader " + std::to_string(getsid(0) == getpid() ? 1 : 0) + "\n";

  QCoreApplication app(argc, argv);  // the program has one, and Qt's answers may depend on it
  pelk::DesktopSystem desktop;
  const int copy = envNumber("PELK_PROBE_COPY");
  std::string text = "copy " + std::to_string(copy) + "\n";
  text += "exe " + desktop.exePath() + "\n";
  text += "data " + desktop.dataFolder() + "\n";
  text += started + "end\n";
  const bool last = copy >= envNumber("PELK_PROBE_CHAIN");
  if (last) text += "done\n";
  {
    std::ofstream out(env("PELK_PROBE_REPORT"), std::ios::app);
    out << text;
    if (!out) return 3;
  }
  if (last) return 0;
  if (::open("/dev/null", O_RDONLY) < 0) return 4;  // left open, without close-on-exec
  if (env("PELK_PROBE_REPLACE") == "1") {
    const std::filesystem::path self = desktop.exePath(), next = self.string() + ".new";
    std::filesystem::copy_file(self, next, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(next, self);
  }
  setenv("PELK_PROBE_COPY", std::to_string(copy + 1).c_str(), 1);
  if (!desktop.startProgram(desktop.exePath())) {
    std::ofstream(env("PELK_PROBE_REPORT"), std::ios::app) << "failed\n";
    return 5;
  }
  return 0;
}

int lifecycle(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // as the program has one: a GUI application
  QGuiApplication app(argc, argv);
  pelk::installLifecycle();
  pelk::DesktopSystem desktop;
  pelk::setSystem(&desktop);
  std::printf("ready\n");
  std::fflush(stdout);
  if (env("PELK_PROBE_STUCK") == "1") {
    for (;;) pause();
  }
  if (env("PELK_PROBE_STUCK") == "write") {
    // Writes to stdout until its reader has gone, as the toolkits write to a display server
    // that has just ended; says on stderr how the write failed.
    for (;;) {
      if (::write(1, "x", 1) < 0 && errno != EINTR) {
        std::fprintf(stderr, "write: %s\n", errno == EPIPE ? "EPIPE" : std::strerror(errno));
        return 0;
      }
      usleep(1000);
    }
  }
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = env("PELK_PROBE");
  if (what == "report") return report(argc, argv);
  if (what == "lifecycle") return lifecycle(argc, argv);
  std::fprintf(stderr, "pelk-process-probe: PELK_PROBE is report or lifecycle\n");
  return 2;
}
