#pragma once
// Opening the display that every window of the program needs.
#include <functional>
#include <memory>
#include <string>

class QApplication;
class QString;

namespace pelk {

// Makes the application object, which opens the display. When no display can be opened, the
// program ends here with status 1 and one line on stderr saying why, instead of Qt's abort;
// the messages Qt gives while it opens a display it can use are passed on once it has. From
// then on, Qt's messages reach stderr as Qt writes them, but for its note that XDG_RUNTIME_DIR
// is not set (as root at a console), which is left out.
// `argc` must outlive the application, as QApplication requires.
std::unique_ptr<QApplication> openDisplay(int& argc, char** argv);

// Runs `lost` when the toolkit says that it lost its display connection and is about to end
// the program at once, on whichever thread found it (Qt's Wayland plugin says so in one message
// and ends the program from its event thread, with no exit handler run): the last moment to write
// what must not be lost. Before it, one line on stderr says the connection was lost. Empty: only
// the line.
void whenDisplayLost(std::function<void()> lost);

// Why no display could be opened, in a few words for the player (opendisplay_*.cpp: it depends
// on the desktops of the system).
std::string whyNoDisplay();

// A connection to the display server held while the toolkit opens its own (empty where none is
// needed or none could be made): an X server whose last client has just gone (the copy of the
// program before this one, at a relaunch) resets itself and drops the connections that come in
// meanwhile; one that answers a connection held open does not reset until it closes.
std::shared_ptr<void> holdDisplay();

// Why the one display there is to open cannot work, found before the toolkit tries it (which
// would end the program with no word); empty where it may.
std::string whyDisplayCannotWork();

// The toolkit's message `text` says that it lost its display connection and ends the program
// at once (opendisplay_*.cpp: the toolkit's messages there).
bool saysDisplayLost(const QString& text);

// Why the display that began to open failed, in a few words, when the toolkit lost the
// connection while it opened it (`said`: its message).
std::string whyLostWhileOpening(const std::string& said);

}  // namespace pelk
