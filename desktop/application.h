#pragma once
// The program's Qt application object, made so that Qt loads nothing from the current directory
// and can always paint its windows.
#include <QApplication>
#include <filesystem>

namespace pelk {

// The variables of the environment QtStart sets, set now, before the program starts a thread
// beside Qt's start (the font configuration's, which reads the environment: getenv is not safe
// beside setenv and unsetenv); what Qt leaves out of the environment once it has started is then
// taken out by restoreQtEnvironment, once that thread is done, instead of by the application
// object.
void setQtEnvironmentEarly();
void restoreQtEnvironment();

// What holds while Qt starts, and is undone once the application object is made:
// - The current directory is the program's own folder (the root folder if the system does not
//   say which that is). Qt looks for its plugins and its qt.conf in the program's folder, and
//   where it cannot name that folder (Qt's file names are UTF-8; a Latin-1 "café" or a CP949
//   name unpacked from a zip are not) it looks in the current directory instead, which may hold
//   anyone's files.
// - Qt's X11 connection shares no memory with the display server (QT_XCB_NO_MITSHM), unless the
//   environment says otherwise: Qt would get each shared segment as a descriptor, and with no
//   descriptor free to take it, it waits for good (a message box that maps and never paints, and
//   a loop that no longer runs). The launcher and the boxes are small; they paint as quickly
//   without.
// - Qt's Wayland plugin draws no window decorations (QT_WAYLAND_DISABLE_WINDOWDECORATION),
//   unless the environment says otherwise: to decide whether it could draw them it sets up EGL,
//   which maps Mesa's driver and LLVM (some 50 MB) into a launcher that draws its own title bar
//   there. Qt reads it as its first window comes up, so it is undone once a window has shown,
//   not with the rest.
class QtStart {
 protected:
  QtStart();
  ~QtStart() { done(); }
  void done();

 private:
  std::filesystem::path startedIn_;
  bool moved_ = false;
};

class Application : private QtStart, public QApplication {
 public:
  Application(int& argc, char** argv);
};

}  // namespace pelk
