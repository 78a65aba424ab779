#pragma once
// Opening the display that every window of the program needs.
#include <memory>
#include <string>

class QApplication;

namespace pelk {

// Makes the application object, which opens the display. When no display can be opened, the
// program ends here with status 1 and one line on stderr saying why, instead of Qt's abort;
// the messages Qt gives while it opens a display it can use are passed on once it has. From
// then on, Qt's messages reach stderr as Qt writes them, but for its note that XDG_RUNTIME_DIR
// is not set (as root at a console), which is left out.
// `argc` must outlive the application, as QApplication requires.
std::unique_ptr<QApplication> openDisplay(int& argc, char** argv);

// Why no display could be opened, in a few words for the player (opendisplay_*.cpp: it depends
// on the desktops of the system).
std::string whyNoDisplay();

}  // namespace pelk
