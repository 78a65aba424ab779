/*
 * Checks a recording against its fixed shape while streaming it, one script command at a time.
 * Constructing the reader consumes the two header lines; next() then hands out the game's commands
 * and keeps a running total of passes, against which state lines and the trailer are checked. The
 * "passes" line makes next() read the whole trailer in one go and return nothing, and only then
 * does end() hold the result. A fault leaves through refuse() as an exception, so a caller may
 * already have acted on earlier commands when a later line turns out wrong.
 */
#include "recording.h"

#include <algorithm>
#include <string_view>

namespace pelk {
namespace {

using Kind = ScriptCommand::Kind;

// (Built up in place: GCC 12 warns falsely of overlapping copies for "\"" + std::string(line)
// in an optimised build.)
std::string quoted(std::string_view line) {
  std::string q;
  q.reserve(line.size() + 2);
  q += '"';
  q += line;
  q += '"';
  return q;
}

}  // namespace

RecordingReader::RecordingReader(ScriptReader& script) : script_(script) {
  readHeader(std::nullopt);
}

RecordingReader::RecordingReader(ScriptReader& script, const ScriptCommand& first)
    : script_(script) {
  readHeader(first);
}

void RecordingReader::refuse(const std::string& why) const {
  // An empty file is refused at its first line, which is not there.
  throw ScriptError("line " + std::to_string(std::max<std::int64_t>(script_.lineNumber(), 1)) +
                    ": " + why);
}

void RecordingReader::readHeader(std::optional<ScriptCommand> first) {
  if (!first) first = script_.next();
  if (!first || first->kind != Kind::Recording) {
    refuse("not a recording (a recording begins with \"recording " +
           std::to_string(kRecordingFormat) + "\")");
  }
  // Tested before the settings are read, so a newer format is reported as such even if its next
  // line has another shape.
  if (first->count > kRecordingFormat) {
    refuse("a recording of format " + std::to_string(first->count) +
           ", from a newer pelk (this one reads format " + std::to_string(kRecordingFormat) + ")");
  }
  const auto settings = script_.next();
  if (!settings || settings->kind != Kind::Settings) {
    refuse("the settings (\"settings TIME COUNT\") must come right after \"recording " +
           std::to_string(first->count) + "\"");
  }
  timeSpeed_ = settings->text1;
  countSpeed_ = settings->text2;
}

std::optional<ScriptCommand> RecordingReader::next() {
  if (done_) return std::nullopt;
  auto c = script_.next();
  if (!c) {
    refuse("the recording stops here, without its end (\"passes\", \"end\", \"state\", " +
           std::string("\"frame\"): it is not whole"));
  }
  switch (c->kind) {
    case Kind::Pass:
      // Compares with what is left instead of adding first, so a huge count cannot overflow the
      // sum. With 5183990 passes read, a run of 10 still fits the limit of 5184000 and a run of 11
      // is refused.
      if (c->count > kLongestRecording - passes_) {
        refuse("more than " + std::to_string(kLongestRecording) +
               " passes (24 hours), longer than a recording may be");
      }
      passes_ += c->count;
      eventsPending_ = false;
      return c;
    case Kind::Move:
    case Kind::Press:
    case Kind::Close:
      eventsPending_ = true;
      return c;
    case Kind::State:
      // After pass lines of 3 and 4, only a state of pass 7 is accepted.
      if (c->state.pass != passes_) {
        refuse("a state of pass " + std::to_string(c->state.pass) + " after pass " +
               std::to_string(passes_));
      }
      return c;
    case Kind::Passes:
      readTrailer(*c);
      return std::nullopt;
    case Kind::Settings:
    case Kind::Dump:
    case Kind::Checksum:
    case Kind::Recording:
    case Kind::End:
    case Kind::Frame:
      break;
  }
  refuse(quoted(script_.lineText()) + " has no place in the game's part of a recording");
}

ScriptCommand RecordingReader::expect(Kind kind, const char* what) {
  auto c = script_.next();
  if (!c) refuse(std::string("the recording stops here, without ") + what + ": it is not whole");
  if (c->kind != kind) refuse(quoted(script_.lineText()) + " where " + what + " belongs");
  return *c;
}

void RecordingReader::readTrailer(const ScriptCommand& passes) {
  // Pointer events belong to the yield before a pass, so events with no pass line after them could
  // never be delivered.
  if (eventsPending_) refuse("pointer events after the last pass");
  if (passes.count != passes_) {
    refuse("passes " + std::to_string(passes.count) + ", but the recording holds " +
           std::to_string(passes_));
  }
  end_.passes = passes.count;
  end_.end = expect(Kind::End, "the end (\"end relaunch|quit|signal|lost-display\")").end;
  end_.state = expect(Kind::State, "the final state (\"state pass=N ...\")").state;
  if (end_.state.pass != end_.passes) {
    refuse("the final state is of pass " + std::to_string(end_.state.pass) + ", not of pass " +
           std::to_string(end_.passes));
  }
  const ScriptCommand frame = expect(Kind::Frame, "the last frame (\"frame PASS HASH\")");
  // The last frame may be older than the last pass: with 50 passes, a frame of pass 48 is accepted
  // and one of pass 51 is not.
  if (frame.count > end_.passes) {
    refuse("the frame of pass " + std::to_string(frame.count) + ", after the last pass, " +
           std::to_string(end_.passes));
  }
  end_.framePass = frame.count;
  end_.frameHash = frame.hash;
  if (script_.next()) refuse(quoted(script_.lineText()) + " after the end of the recording");
  // Set only once every check has held; until then next() does not report the end of the game.
  done_ = true;
}

RecordingEnd checkRecording(std::istream& in) {
  ScriptReader script(in);
  RecordingReader recording(script);
  // The loop needs no body because next() does the checking and throws at the first fault.
  while (recording.next()) {
  }
  return recording.end();
}

}  // namespace pelk
