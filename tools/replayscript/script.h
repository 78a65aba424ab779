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

struct ScriptCommand {
  enum class Kind { Settings, Pass, Move, Press, Dump, Checksum };
  Kind kind = Kind::Pass;
  std::string text1, text2;  // Settings: TIME and COUNT, as typed
  std::int64_t count = 1;    // Pass: 0 to kMaxPassCount
  std::vector<int> keys;     // Pass: codes 0 to 255, in the script's order
  int button = 0;            // Press: 0 to 7
  float x = 0, y = 0;        // Move, Press: within ±kMaxCoordinate
  std::string name;          // Dump: the file; Checksum: the name

  bool operator==(const ScriptCommand&) const = default;
};

inline constexpr std::int64_t kMaxPassCount = 100000000;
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
  // that cannot be read, one longer than kMaxScriptLine, and settings after the first pass.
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
