#pragma once
// A recorded game: a replay script (script.h) in a fixed shape, written by `pelk --record` and
// read by `pelk --play`, `pelk --timedemo` and `pelk-replay --verify`.
//
//   recording 1                  the format
//   settings TIME COUNT          the two settings, as the game took them
//   ...                          the game: pass lines (run-length: a run of passes with the same
//                                keys down and no pointer event is one line), each followed by
//                                the state after its last pass, and the pointer events
//                                (move, press, close) of the yield before the pass they precede
//   passes N                     the passes recorded
//   end relaunch|quit|signal|lost-display
//   state pass=N ...             the final state
//   frame PASS HASH | frame none the last frame shown
//
// A game ended by the game itself (relaunch, quit) ends within its last pass: the final state
// is the state at that moment. One stopped from outside (signal, lost-display) ends after its
// last whole pass, N: the final state is the state after it.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "script.h"

namespace pelk {

// The format this program writes and the newest it reads.
inline constexpr std::int64_t kRecordingFormat = 1;

// The longest game a recording holds: 24 hours at 60 passes a second. A longer one is refused
// when it is read whole, so that no recording asks for more work than that; the recorder stops
// recording a game that reaches it.
inline constexpr std::int64_t kLongestRecording = 24 * 60 * 60 * 60;

// The trailer of a recording.
struct RecordingEnd {
  std::int64_t passes = 0;
  GameEnd end = GameEnd::Quit;
  PassState state;
  std::int64_t framePass = 0;  // 0: no frame was shown
  std::uint64_t frameHash = 0;
};

// Reads a recording one command at a time, holding it to its shape; every fault is a
// ScriptError naming the line ("line N: ...").
class RecordingReader {
 public:
  // Reads the header (the format and the settings) now.
  explicit RecordingReader(ScriptReader& script);
  // The same, where the caller has already read the first command.
  RecordingReader(ScriptReader& script, const ScriptCommand& first);

  // TIME SPEED and COUNT SPEED, as written.
  const std::string& timeSpeed() const { return timeSpeed_; }
  const std::string& countSpeed() const { return countSpeed_; }

  // The next command of the game (Pass, Move, Press, Close or State), or nothing once the
  // trailer has been read whole (end() holds it).
  std::optional<ScriptCommand> next();
  const RecordingEnd& end() const { return end_; }
  // Passes of the game read so far.
  std::int64_t passes() const { return passes_; }

 private:
  void readHeader(std::optional<ScriptCommand> first);
  void readTrailer(const ScriptCommand& passes);
  ScriptCommand expect(ScriptCommand::Kind kind, const char* what);
  [[noreturn]] void refuse(const std::string& why) const;

  ScriptReader& script_;
  std::string timeSpeed_, countSpeed_;
  std::int64_t passes_ = 0;
  bool eventsPending_ = false;  // pointer events since the last pass line
  bool done_ = false;
  RecordingEnd end_;
};

// Reads a whole recording, holding nothing but the command at hand, and returns its trailer.
// Throws ScriptError at its first fault.
RecordingEnd checkRecording(std::istream& in);

}  // namespace pelk
