// Fuzzes the replay script reader, the recording reader and the escaping of what pelk-replay
// prints, with any bytes as a script. The reader hands out commands until the script ends or a
// line is refused with a ScriptError, never anything else; each command holds its ranges and
// scriptLine writes it as a line that reads back as the same command and is written again the
// same. Read as a recording, the same bytes are refused with a ScriptError or read whole: then
// its passes add up, its states are of the passes they follow, and the recording written back
// line by line reads as the same recording. printable() of the script and of every refusal holds
// no control byte, is UTF-8, and unescapes to what it shows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "replay/printable.h"
#include "replay/recording.h"
#include "replay/script.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "script_fuzz: %s: \"%s\"\n", what, pelk::printable(text).c_str());
  std::abort();
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool wellFormed(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

void checkPrintable(std::string_view text) {
  const std::string shown = pelk::printable(text);
  std::string back;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto b = static_cast<unsigned char>(shown[i]);
    if (b < 0x20 || b == 0x7F) fail("a control byte shown", text);
    if (b == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
      fail("a C1 control shown", text);
    }
    if (shown[i] != '\\') {
      back += shown[i];
    } else if (shown.compare(i, 2, "\\\\") == 0) {
      back += '\\';
      ++i;
    } else if (shown.compare(i, 2, "\\x") == 0 && i + 3 < shown.size() &&
               std::isxdigit(static_cast<unsigned char>(shown[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(shown[i + 3]))) {
      back += static_cast<char>(std::strtoul(shown.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      fail("a lone backslash shown", text);
    }
  }
  if (!wellFormed(shown)) fail("shown text that is not UTF-8", text);
  if (back != text) fail("shown text that does not unescape to the text", text);
}

void checkCommand(const pelk::ScriptCommand& c, std::string_view script) {
  using Kind = pelk::ScriptCommand::Kind;
  // The ranges ScriptCommand::count documents, kind by kind.
  if (c.kind == Kind::Recording) {
    if (c.count < 1) fail("a recording format below 1", script);
  } else if (c.kind == Kind::Passes || c.kind == Kind::Frame) {
    if (c.count < 0 || c.count > pelk::kMaxRecordedPasses) {
      fail("a recorded pass count out of range", script);
    }
  } else if (c.count < 0 || c.count > pelk::kMaxPassCount) {
    fail("a pass count out of range", script);
  }
  for (const int k : c.keys) {
    if (k < 0 || k > 255) fail("a key code out of range", script);
  }
  if (c.button < 0 || c.button > 7) fail("a button out of range", script);
  if (!(std::abs(c.x) <= pelk::kMaxCoordinate) || !(std::abs(c.y) <= pelk::kMaxCoordinate)) {
    fail("a coordinate out of range", script);
  }
  if ((c.kind == Kind::Dump || c.kind == Kind::Checksum) && c.name.empty()) {
    fail("an empty name", script);
  }
  std::string line;
  try {
    line = pelk::scriptLine(c);
  } catch (const std::invalid_argument&) {
    fail("a command read that cannot be written", script);
  }
  std::istringstream in(line);
  pelk::ScriptReader reader(in);
  try {
    const auto back = reader.next();
    if (!back || !(*back == c)) fail("a written line that reads back as another command", line);
    if (reader.next()) fail("a written line that reads back as two commands", line);
    if (pelk::scriptLine(*back) != line) fail("a line written another way the second time", line);
  } catch (const pelk::ScriptError&) {
    fail("a written line that is refused", line);
  }
}

void checkRefusal(const pelk::ScriptError& e, std::int64_t line, std::string_view script) {
  const std::string at = "line " + std::to_string(std::max<std::int64_t>(line, 1)) + ": ";
  if (e.message().compare(0, at.size(), at) != 0) fail("a refusal without its line", script);
  checkPrintable(e.message());
}

// The recording's commands and trailer, read whole; nothing when it is refused.
struct Recording {
  std::string timeSpeed, countSpeed;
  std::vector<pelk::ScriptCommand> commands;
  pelk::RecordingEnd end;
};

std::optional<Recording> readRecording(const std::string& text, bool refusalsChecked) {
  std::istringstream in(text);
  pelk::ScriptReader script(in);
  try {
    pelk::RecordingReader reader(script);
    Recording r{reader.timeSpeed(), reader.countSpeed(), {}, {}};
    std::int64_t passes = 0;
    while (const auto c = reader.next()) {
      if (c->kind == pelk::ScriptCommand::Kind::Pass) passes += c->count;
      if (c->kind == pelk::ScriptCommand::Kind::State && c->state.pass != passes) {
        fail("a state of another pass read", text);
      }
      if (reader.passes() != passes) fail("passes that do not add up", text);
      r.commands.push_back(*c);
    }
    r.end = reader.end();
    if (r.end.passes != passes || r.end.state.pass != passes || r.end.framePass > passes) {
      fail("a trailer that does not fit its recording", text);
    }
    return r;
  } catch (const pelk::ScriptError& e) {
    if (refusalsChecked) checkRefusal(e, script.lineNumber(), text);
    return std::nullopt;
  }
}

// A recording read whole, written back a line a command, reads as the same recording.
void checkRecording(const std::string& text) {
  const auto r = readRecording(text, true);
  if (!r) return;
  using Kind = pelk::ScriptCommand::Kind;
  const auto line = [](pelk::ScriptCommand c) { return pelk::scriptLine(c) + "\n"; };
  pelk::ScriptCommand c;
  c.kind = Kind::Recording;
  c.count = pelk::kRecordingFormat;
  std::string again = line(c);
  c.kind = Kind::Settings;
  c.text1 = r->timeSpeed;
  c.text2 = r->countSpeed;
  again += line(c);
  for (const auto& command : r->commands) again += line(command);
  c = {};
  c.kind = Kind::Passes;
  c.count = r->end.passes;
  again += line(c);
  c.kind = Kind::End;
  c.end = r->end.end;
  again += line(c);
  c.kind = Kind::State;
  c.state = r->end.state;
  again += line(c);
  c.kind = Kind::Frame;
  c.count = r->end.framePass;
  c.hash = r->end.frameHash;
  again += line(c);
  const auto back = readRecording(again, false);
  if (!back) fail("a recording written back that is refused", again);
  if (back->commands != r->commands || back->timeSpeed != r->timeSpeed ||
      back->countSpeed != r->countSpeed || back->end.passes != r->end.passes ||
      back->end.end != r->end.end || !(back->end.state == r->end.state) ||
      back->end.framePass != r->end.framePass || back->end.frameHash != r->end.frameHash) {
    fail("a recording written back that reads as another", again);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  checkPrintable(script);
  std::istringstream in(script);
  pelk::ScriptReader reader(in);
  std::int64_t lastLine = 0;
  try {
    while (const auto c = reader.next()) {
      if (reader.lineNumber() <= lastLine) fail("line numbers that do not grow", script);
      lastLine = reader.lineNumber();
      if (reader.lineText().size() > pelk::kMaxScriptLine) fail("a line too long read", script);
      checkCommand(*c, script);
    }
  } catch (const pelk::ScriptError& e) {
    checkRefusal(e, reader.lineNumber(), script);
  }
  checkRecording(script);
  return 0;
}
