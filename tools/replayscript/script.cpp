#include "script.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "platform/setting.h"

namespace pelk {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// The words of a line, up to a word that starts a comment; a command has four at most, so a
// fifth is kept only to refuse the line. No allocation: a long script reads in constant memory.
struct Words {
  std::array<std::string_view, 5> w;
  std::size_t size = 0;
  const std::string_view& operator[](std::size_t i) const { return w[i]; }
};

Words wordsOf(std::string_view line) {
  Words words;
  std::size_t i = 0;
  while (words.size < words.w.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    words.w[words.size++] = line.substr(start, i - start);
  }
  return words;
}

// Decimal digits with an optional sign, within [lo, hi].
std::optional<std::int64_t> wholeNumber(std::string_view s, std::int64_t lo, std::int64_t hi) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<float> coordinate(std::string_view s) {
  const auto v = parseSetting(s);
  if (!v || *v < -kMaxCoordinate || *v > kMaxCoordinate) return std::nullopt;
  return static_cast<float>(*v);
}

// pass [N] [keys CODE,...], the words after "pass".
bool readPass(const Words& w, ScriptCommand& c) {
  std::size_t i = 1;
  if (i < w.size && w[i] != "keys") {
    const auto n = wholeNumber(w[i++], 0, kMaxPassCount);
    if (!n) return false;
    c.count = *n;
  }
  if (i == w.size) return true;
  if (w[i] != "keys" || i + 2 != w.size) return false;
  std::string_view codes = w[i + 1];
  for (;;) {
    const std::size_t comma = codes.find(',');
    const auto k = wholeNumber(codes.substr(0, comma), 0, 255);
    if (!k) return false;
    c.keys.push_back(static_cast<int>(*k));
    if (comma == std::string_view::npos) return true;
    codes.remove_prefix(comma + 1);
  }
}

// The command of a line's words; false when they are none.
bool readCommand(const Words& w, ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  if (w[0] == "pass" && w.size <= 4) {
    c.kind = Kind::Pass;
    return readPass(w, c);
  }
  if ((w[0] == "move" && w.size == 3) || (w[0] == "press" && w.size == 4)) {
    const bool press = w[0] == "press";
    c.kind = press ? Kind::Press : Kind::Move;
    if (press) {
      const auto b = wholeNumber(w[1], 0, 7);
      if (!b) return false;
      c.button = static_cast<int>(*b);
    }
    const auto x = coordinate(w[w.size - 2]), y = coordinate(w[w.size - 1]);
    if (!x || !y) return false;
    c.x = *x;
    c.y = *y;
    return true;
  }
  if ((w[0] == "dump" || w[0] == "checksum") && w.size == 2) {
    c.kind = w[0] == "dump" ? Kind::Dump : Kind::Checksum;
    c.name = w[1];
    return true;
  }
  return false;
}

// One word of a line as written: the text must read back as that same word.
const std::string& word(const std::string& text) {
  if (text.empty() || text[0] == '#') {
    throw std::invalid_argument("not one word of a script line");
  }
  for (const char ch : text) {
    if (isBlank(ch)) throw std::invalid_argument("not one word of a script line");
  }
  return text;
}

std::string number(double v) {
  char buf[400];  // the longest fixed form of a float, far below this
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) throw std::invalid_argument("number out of range");
  return std::string(buf, end);
}

std::string coordinateText(float v) {
  if (!(std::abs(v) <= kMaxCoordinate)) throw std::invalid_argument("coordinate out of range");
  return number(v);
}

}  // namespace

bool ScriptReader::readLine() {
  line_.clear();
  std::streambuf* const buf = in_.rdbuf();
  if (buf == nullptr) return false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      if (line_.empty()) return false;
      ++lineNumber_;
      return true;
    }
    if (c == '\n') {
      ++lineNumber_;
      return true;
    }
    if (line_.size() == kMaxScriptLine) {
      ++lineNumber_;
      throw ScriptError("line " + std::to_string(lineNumber_) + ": longer than " +
                        std::to_string(kMaxScriptLine) + " bytes");
    }
    line_.push_back(static_cast<char>(c));
  }
}

std::optional<ScriptCommand> ScriptReader::next() {
  while (readLine()) {
    const Words w = wordsOf(line_);
    if (w.size == 0) continue;
    const auto refuse = [&](const std::string& why) {
      throw ScriptError("line " + std::to_string(lineNumber_) + ": " + why);
    };
    ScriptCommand c;
    if (w[0] == "settings" && w.size == 3) {
      if (passSeen_) refuse("settings after the first pass: \"" + line_ + "\"");
      for (const std::string_view text : {w[1], w[2]}) {
        if (!parseSetting(text)) {
          refuse("\"" + std::string(text) + "\" is not a number");
        }
      }
      c.kind = ScriptCommand::Kind::Settings;
      c.text1 = w[1];
      c.text2 = w[2];
      return c;
    }
    if (!readCommand(w, c)) refuse("cannot read \"" + line_ + "\"");
    if (c.kind == ScriptCommand::Kind::Pass) passSeen_ = true;
    return c;
  }
  return std::nullopt;
}

namespace {

std::string lineOf(const ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  switch (c.kind) {
    case Kind::Settings:
      if (!parseSetting(word(c.text1)) || !parseSetting(word(c.text2))) {
        throw std::invalid_argument("a setting that is not a number");
      }
      return "settings " + c.text1 + " " + c.text2;
    case Kind::Pass: {
      if (c.count < 0 || c.count > kMaxPassCount) throw std::invalid_argument("pass count");
      std::string line = "pass";
      if (c.count != 1) line += " " + std::to_string(c.count);
      for (std::size_t i = 0; i < c.keys.size(); ++i) {
        if (c.keys[i] < 0 || c.keys[i] > 255) throw std::invalid_argument("key code");
        line += (i == 0 ? " keys " : ",") + std::to_string(c.keys[i]);
      }
      return line;
    }
    case Kind::Move:
      return "move " + coordinateText(c.x) + " " + coordinateText(c.y);
    case Kind::Press:
      if (c.button < 0 || c.button > 7) throw std::invalid_argument("button");
      return "press " + std::to_string(c.button) + " " + coordinateText(c.x) + " " +
             coordinateText(c.y);
    case Kind::Dump:
      return "dump " + word(c.name);
    case Kind::Checksum:
      return "checksum " + word(c.name);
  }
  throw std::invalid_argument("unknown command");
}

}  // namespace

std::string scriptLine(const ScriptCommand& command) {
  std::string line = lineOf(command);
  if (line.size() > kMaxScriptLine) throw std::invalid_argument("longer than a script line");
  return line;
}

}  // namespace pelk
