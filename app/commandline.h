#pragma once
// The program's command line: `pelk` alone opens the launcher; --record FILE does too and
// records the game; --play FILE and --timedemo FILE play a recorded game; --help and --version
// answer and end; anything else is refused with one line and status 2. Read before the display
// is opened, so that the answers need none.
#include <QString>
#include <string>
#include <vector>

namespace pelk {

struct CommandLine {
  enum class Action {
    Play,           // open the launcher
    Record,         // open the launcher and record the game into `file`
    PlayRecording,  // show the game recorded in `file`, paced
    Timedemo,       // play the game recorded in `file` unpaced, and print how fast it went
    ShowHelp,       // print `text` on stdout, status 0
    ShowVersion,    // print `text` on stdout, status 0
    Refuse,         // print `text` (one line) on stderr, status 2
  };
  Action action = Action::Play;
  QString text;      // what to print, ending in a newline; empty for the others
  std::string file;  // the recording of Record, PlayRecording and Timedemo: its name's bytes
};

// `arguments` as the program received them (argv's bytes), the program's own name first. The
// texts read them as the system's text; a recording's name keeps its bytes, whatever they are.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The exit status of an action that ends the program at once (0 or 2; Play, Record,
// PlayRecording and Timedemo are not ones).
int exitStatus(CommandLine::Action action);

// Prints the text of `command` where it belongs and returns its exit status.
int answer(const CommandLine& command);

// argv's bytes.
std::vector<std::string> argumentList(int argc, char** argv);

// The lines of --help about what the program needs of the system, each ending in a newline
// (commandline_*.cpp: they differ by system).
const char* systemHelp();

}  // namespace pelk
