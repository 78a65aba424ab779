#pragma once
// The program's command line: `pelk` alone opens the launcher; --help and --version answer and
// end; anything else is refused with one line and status 2. Read before the display is opened,
// so that the answers need none.
#include <QString>
#include <QStringList>

namespace pelk {

struct CommandLine {
  enum class Action {
    Play,         // open the launcher
    ShowHelp,     // print `text` on stdout, status 0
    ShowVersion,  // print `text` on stdout, status 0
    Refuse,       // print `text` (one line) on stderr, status 2
  };
  Action action = Action::Play;
  QString text;  // what to print, ending in a newline; empty for Play
};

// `arguments` as the program received them, the program's own name first.
CommandLine parseCommandLine(const QStringList& arguments);

// The exit status of an action that ends the program at once (0 or 2; Play is not one).
int exitStatus(CommandLine::Action action);

// Prints the text of `command` where it belongs and returns its exit status.
int answer(const CommandLine& command);

// argv as a list of strings.
QStringList argumentList(int argc, char** argv);

}  // namespace pelk
