#pragma once
// The replay script language: a game as one command a line, read one line at a time (so a
// script of any length is played in the same memory) and written back the same way.
//
//   settings TIME COUNT          the launcher's two texts (before the first pass)
//   pass [N] [keys CODE,...]     N passes (default 1) with exactly these DirectInput key codes
//   move X Y                     a pointer move, delivered in the next pass's yield
//   press BUTTON X Y             a pointer press (1 left, 2 right, 4 middle), likewise
//   dump FILE                    the last presented frame as a 24-bit BMP
//   checksum NAME                the last presented frame's hash, printed under NAME
//   close                        the window asked to close, delivered in the next pass's yield
//                                after the pointer events
//   state pass=N pushcount=X ... the game's state after pass N (all the fields of PassState, in
//                                its order): a check
//
// A recorded game (recording.h) is a script too, with a header and a trailer of its own:
//
//   recording VERSION            its first command: the recording's format
//   passes N                     the passes the recording holds
//   end relaunch|quit|signal|lost-display
//                                how the game ended
//   frame PASS HASH | frame none the last frame shown: the pass it came from and its frameHash
//
// Words are separated by blanks (space, tab, CR, VT, FF); a word starting with # begins a
// comment that runs to the end of the line.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelk {

// The game's state after a pass, as pelk-replay prints it and a recording holds it.
struct PassState {
  std::int64_t pass = 0;  // 0 to kMaxRecordedPasses
  double pushcount = 0;   // finite or infinite, never NaN
  double timecount = 0;
  std::int32_t pose = 0;
  std::int32_t movestep = 0;
  std::int32_t spritex = 0;
  std::int32_t spritey = 0;
  std::int32_t endframes = 0;
  std::int32_t pulse = 0;
  std::int32_t pulsefalling = 0;
  std::int32_t mousex = 0;
  std::int32_t mousey = 0;

  bool operator==(const PassState&) const = default;
};

// The fields of `got` that differ from `want`, as "name GOT (recorded WANT)" joined by ", ";
// empty when they agree. The pass numbers are not compared.
std::string stateDifferences(const PassState& want, const PassState& got);

// How a recorded game ended: by the game itself (a relaunch, or a quit: Escape, the window
// closed, a failure), or from outside it after its last whole pass (a termination signal, the
// display's connection lost).
enum class GameEnd { Relaunch, Quit, Signal, LostDisplay };
const char* gameEndName(GameEnd end);  // as a recording spells it
inline bool endedByTheGame(GameEnd end) {
  return end == GameEnd::Relaunch || end == GameEnd::Quit;
}

struct ScriptCommand {
  enum class Kind {
    Settings,
    Pass,
    Move,
    Press,
    Dump,
    Checksum,
    Close,
    State,
    Recording,
    Passes,
    End,
    Frame
  };
  Kind kind = Kind::Pass;
  std::string text1, text2;  // Settings: TIME and COUNT, as typed
  // Pass: the passes, 0 to kMaxPassCount; Recording: the format, 1 up (saturated); Passes: 0 to
  // kMaxRecordedPasses; Frame: the pass, 1 to kMaxRecordedPasses (0 for "frame none").
  std::int64_t count = 1;
  std::vector<int> keys;        // Pass: codes 0 to 255, in the script's order
  int button = 0;               // Press: 0 to 7
  float x = 0, y = 0;           // Move, Press: within ±kMaxCoordinate
  std::string name;             // Dump: the file; Checksum: the name
  PassState state;              // State
  GameEnd end = GameEnd::Quit;  // End
  std::uint64_t hash = 0;       // Frame

  bool operator==(const ScriptCommand&) const = default;
};

inline constexpr std::int64_t kMaxPassCount = 100000000;
// About 500 years of passes at 60 a second.
inline constexpr std::int64_t kMaxRecordedPasses = 1000000000000;
inline constexpr double kMaxCoordinate = 1e6;
inline constexpr std::size_t kMaxScriptLine = 4096;  // bytes, without the line's end

// A line that is not a command, or a command out of its place. message() names the line by
// its number and holds the script's text as it is, NUL bytes included (what() ends at the
// first); it is not escaped for a terminal.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message)
      : std::runtime_error(message), message_(message) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

class ScriptReader {
 public:
  explicit ScriptReader(std::istream& in) : in_(in) {}

  // The next command, or nothing once the script has ended. Throws ScriptError for a line
  // that cannot be read (a read that fails included), one longer than kMaxScriptLine, and
  // settings after the first pass.
  std::optional<ScriptCommand> next();

  // The line the last command came from: its number (from 1) and its text.
  std::int64_t lineNumber() const { return lineNumber_; }
  const std::string& lineText() const { return line_; }

 private:
  bool readLine();

  std::istream& in_;
  std::string line_;
  std::int64_t lineNumber_ = 0;
  bool passSeen_ = false;
};

// The command as one line of a script (without the line's end), in the form ScriptReader reads
// back as the same command. Throws std::invalid_argument for a text that cannot be one word
// (empty, with a blank, starting with #) and for values out of their ranges.
std::string scriptLine(const ScriptCommand& command);

}  // namespace pelk
