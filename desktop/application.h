#pragma once
// The program's Qt application object, made so that Qt loads nothing from the current directory
// and can always paint its windows.
#include <QApplication>
#include <filesystem>

namespace pelk {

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
class QtStart {
 protected:
  QtStart();
  ~QtStart() { done(); }
  void done();

 private:
  std::filesystem::path startedIn_;
  bool moved_ = false;
  bool sharedMemoryOff_ = false;
};

class Application : private QtStart, public QApplication {
 public:
  Application(int& argc, char** argv);
};

}  // namespace pelk
