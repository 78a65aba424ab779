// Fuzzes the replay script reader and the escaping of what pelk-replay prints, with any bytes as
// a script. The reader hands out commands until the script ends or a line is refused with a
// ScriptError, never anything else; each command holds its ranges and scriptLine writes it as a
// line that reads back as the same command and is written again the same. printable() of the
// script and of every refusal holds no control byte, is UTF-8, and unescapes to what it shows.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/replayscript/printable.h"
#include "tools/replayscript/script.h"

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
  if (c.count < 0 || c.count > pelk::kMaxPassCount) fail("a pass count out of range", script);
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
    const std::string at = "line " + std::to_string(reader.lineNumber()) + ": ";
    if (e.message().compare(0, at.size(), at) != 0) fail("a refusal without its line", script);
    checkPrintable(e.message());
  }
  return 0;
}
