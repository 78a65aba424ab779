#pragma once
// The program's Qt application object, made so that Qt loads nothing from the current directory.
#include <QApplication>
#include <filesystem>

namespace pelk {

// Qt looks for its plugins and its qt.conf in the program's own folder, and where it cannot name
// that folder (Qt's file names are UTF-8; a Latin-1 "café" or a CP949 name from a zip are not) it
// looks in the current directory instead, which may hold anyone's files. So while the application
// object is made, the current directory is the program's own folder (the root folder if the
// system does not say which that is); the directory the program was started in is current again
// before anything else runs.
class InProgramFolder {
 protected:
  InProgramFolder();
  ~InProgramFolder() { leave(); }
  void leave();

 private:
  std::filesystem::path startedIn_;
  bool moved_ = false;
};

class Application : private InProgramFolder, public QApplication {
 public:
  Application(int& argc, char** argv);
};

}  // namespace pelk
