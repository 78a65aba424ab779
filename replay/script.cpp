/*
 * Turns script text into ScriptCommand values and back. Reading goes from readLine, which fills
 * line_, through wordsOf, whose words are views into that line, to readCommand and its helpers,
 * which answer only yes or no; next() turns a no into a ScriptError carrying the line's number.
 * Writing goes through lineOf, which checks each value's range as it formats it, and scriptLine,
 * which adds the limit on length. Both directions take the state's fields and the endings' names
 * from the same two tables, kStateFields and kEnds, so a change to either changes what is read and
 * what is written together.
 */
#include "script.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/setting.h"

namespace pelk {
namespace {

// The newline counts as a blank although readLine never leaves one in a line: word() uses this
// test too, and a text holding a newline would otherwise be written as two lines.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// The words of a line, up to a word that starts a comment; a command has thirteen at most (a
// state), so a fourteenth is kept only to refuse the line. No allocation: a long script reads in
// constant memory.
struct Words {
  // Views into the line that was split, so they hold only until that line changes; slots past
  // `size` are empty views.
  std::array<std::string_view, 14> w;
  std::size_t size = 0;
  const std::string_view& operator[](std::size_t i) const { return w[i]; }
};

Words wordsOf(std::string_view line) {
  Words words;
  std::size_t i = 0;
  while (words.size < words.w.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // A # counts only where a word would start: "dump a#b" has the two words "dump" and "a#b",
    // while "dump a #b" ends after "a".
    if (i == line.size() || line[i] == '#') break;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    words.w[words.size++] = line.substr(start, i - start);
  }
  return words;
}

// Decimal digits with an optional sign, within [lo, hi].
std::optional<std::int64_t> wholeNumber(std::string_view s, std::int64_t lo, std::int64_t hi) {
  // from_chars takes a minus sign but no plus, so one plus is dropped first. The look at s[1]
  // keeps "+-5" from being read as -5; "++5" fails in from_chars, which meets the second plus.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The comparison with the end of the text refuses trailing characters, as in "12x", which
  // from_chars would stop before without an error. Empty text and a number beyond 64 bits come
  // back as errors in `ec`.
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

// A version: decimal digits, 1 up; more than 64 bits hold reads as the largest there is.
std::optional<std::int64_t> version(std::string_view s) {
  // Checked ahead of from_chars, which would accept a minus sign.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars leaves `v` untouched on overflow, so the largest value has to be given here. The
  // line then still reads as a recording command with a very high version, not as a line that
  // makes no sense.
  if (ec == std::errc::result_out_of_range) return INT64_MAX;
  if (ec != std::errc() || v < 1) return std::nullopt;
  return v;
}

// A counter of the state: a number as parseSetting reads it, or inf / -inf (a counter that has
// run away with a huge negative speed).
std::optional<double> counter(std::string_view s) {
  if (s == "inf") return std::numeric_limits<double>::infinity();
  if (s == "-inf") return -std::numeric_limits<double>::infinity();
  return parseSetting(s);
}

// Exactly the form lineOf writes: sixteen lowercase hexadecimal digits, leading zeros included.
// Once that is checked, the conversion cannot fail or overflow 64 bits, so its result is not
// looked at.
std::optional<std::uint64_t> hash(std::string_view s) {
  if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return v;
}

// The state's fields in their order: its name, and where it goes.
struct StateField {
  std::string_view name;
  // Exactly one of the two member pointers is set in each entry; a null `counter` is what tells
  // the users of the table to go through `whole`.
  double PassState::*counter;  // or
  std::int32_t PassState::*whole;
};
// readState, stateText and stateDifferences all walk this table, so its order is the order of the
// words in a state line. A new field also needs a larger Words, whose fourteen slots are "state",
// "pass=", these eleven and one to catch an extra word.
constexpr StateField kStateFields[] = {
    {"pushcount", &PassState::pushcount, nullptr},
    {"timecount", &PassState::timecount, nullptr},
    {"pose", nullptr, &PassState::pose},
    {"movestep", nullptr, &PassState::movestep},
    {"spritex", nullptr, &PassState::spritex},
    {"spritey", nullptr, &PassState::spritey},
    {"endframes", nullptr, &PassState::endframes},
    {"pulse", nullptr, &PassState::pulse},
    {"pulsefalling", nullptr, &PassState::pulsefalling},
    {"mousex", nullptr, &PassState::mousex},
    {"mousey", nullptr, &PassState::mousey},
};

// "NAME=VALUE": the value, when the word names that field.
std::optional<std::string_view> valueOf(std::string_view word, std::string_view name) {
  // The character after the name must be the equals sign, since one name can begin another: for
  // "pulse", the word "pulsefalling=3" has an f there and is refused. The length test keeps that
  // index inside the word; "pose=" passes with an empty value, which the number readers then
  // refuse.
  if (word.size() <= name.size() || !word.starts_with(name) || word[name.size()] != '=') {
    return std::nullopt;
  }
  return word.substr(name.size() + 1);
}

// state pass=N and every field of kStateFields in its order: the words after "state".
bool readState(const Words& w, PassState& s) {
  // The exact count makes every w[i + 2] below a word that was really there. On a later failure
  // `s` stays partly filled, and next() throws without handing it out.
  if (w.size != 2 + std::size(kStateFields)) return false;
  const auto pass = valueOf(w[1], "pass");
  const auto n = pass ? wholeNumber(*pass, 0, kMaxRecordedPasses) : std::nullopt;
  if (!n) return false;
  s.pass = *n;
  for (std::size_t i = 0; i < std::size(kStateFields); ++i) {
    const StateField& f = kStateFields[i];
    const auto text = valueOf(w[i + 2], f.name);
    if (!text) return false;
    if (f.counter != nullptr) {
      const auto v = counter(*text);
      if (!v) return false;
      s.*f.counter = *v;
    } else {
      // Limiting the value to 32 bits here is what makes the cast below exact.
      const auto v = wholeNumber(*text, INT32_MIN, INT32_MAX);
      if (!v) return false;
      s.*f.whole = static_cast<std::int32_t>(*v);
    }
  }
  return true;
}

// gameEndName hands out data() as a C string, so every name must be a literal, with its
// terminating NUL.
constexpr std::pair<GameEnd, std::string_view> kEnds[] = {{GameEnd::Relaunch, "relaunch"},
                                                          {GameEnd::Quit, "quit"},
                                                          {GameEnd::Signal, "signal"},
                                                          {GameEnd::LostDisplay, "lost-display"}};

// The range is tested on the double, before the narrowing. The limit of 1e6 is itself exact as a
// float, so rounding cannot carry an accepted value past it.
std::optional<float> coordinate(std::string_view s) {
  const auto v = parseSetting(s);
  if (!v || *v < -kMaxCoordinate || *v > kMaxCoordinate) return std::nullopt;
  return static_cast<float>(*v);
}

// pass [N] [keys CODE,...], the words after "pass".
bool readPass(const Words& w, ScriptCommand& c) {
  // `i` is the next word to read. For "pass 3 keys 37,39" the count takes w[1], leaving i at 2 on
  // "keys", and i + 2 is the size, 4; for "pass keys 37" i stays at 1 and the count keeps its
  // default of 1.
  std::size_t i = 1;
  if (i < w.size && w[i] != "keys") {
    const auto n = wholeNumber(w[i++], 0, kMaxPassCount);
    if (!n) return false;
    c.count = *n;
  }
  if (i == w.size) return true;
  // "keys" must be followed by one word and no more, so "pass 3 keys" is refused, as is a list
  // with blanks after its commas.
  if (w[i] != "keys" || i + 2 != w.size) return false;
  std::string_view codes = w[i + 1];
  for (;;) {
    const std::size_t comma = codes.find(',');
    // With no comma left, substr(0, npos) takes the rest of the list. An empty piece is not a
    // number, so "37,", ",37" and "37,,39" are all refused.
    const auto k = wholeNumber(codes.substr(0, comma), 0, 255);
    if (!k) return false;
    c.keys.push_back(static_cast<int>(*k));
    if (comma == std::string_view::npos) return true;
    codes.remove_prefix(comma + 1);
  }
}

// The commands of a recording's header and trailer.
bool readRecordingCommand(const Words& w, ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  if (w.size == 2 && (w[0] == "recording" || w[0] == "passes")) {
    const bool isVersion = w[0] == "recording";
    c.kind = isVersion ? Kind::Recording : Kind::Passes;
    const auto n = isVersion ? version(w[1]) : wholeNumber(w[1], 0, kMaxRecordedPasses);
    if (!n) return false;
    c.count = *n;
    return true;
  }
  if (w[0] == "end" && w.size == 2) {
    c.kind = Kind::End;
    for (const auto& [end, name] : kEnds) {
      if (w[1] == name) {
        c.end = end;
        return true;
      }
    }
    return false;
  }
  if (w[0] == "frame" && (w.size == 2 || w.size == 3)) {
    c.kind = Kind::Frame;
    // The default count is 1, a real pass, so it is cleared first: 0 is how "frame none" is told
    // from a frame of a pass, and why the pass below starts at 1.
    c.count = 0;
    if (w.size == 2) return w[1] == "none";
    const auto pass = wholeNumber(w[1], 1, kMaxRecordedPasses);
    const auto h = hash(w[2]);
    if (!pass || !h) return false;
    c.count = *pass;
    c.hash = *h;
    return true;
  }
  return false;
}

// The command of a line's words; false when they are none.
bool readCommand(const Words& w, ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  // Each branch tests the number of words along with the name, so a known command with too many or
  // too few falls through to the end and is refused there. State alone leaves the count to its own
  // reader.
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
    // Counting from the end serves both commands: the coordinates are words 1 and 2 of a move, and
    // words 2 and 3 of a press, after its button.
    const auto x = coordinate(w[w.size - 2]), y = coordinate(w[w.size - 1]);
    if (!x || !y) return false;
    c.x = *x;
    c.y = *y;
    return true;
  }
  if ((w[0] == "dump" || w[0] == "checksum") && w.size == 2) {
    c.kind = w[0] == "dump" ? Kind::Dump : Kind::Checksum;
    // Copies the word out of the line, so the command stays valid after the next line is read.
    c.name = w[1];
    return true;
  }
  if (w[0] == "close" && w.size == 1) {
    c.kind = Kind::Close;
    return true;
  }
  if (w[0] == "state") {
    c.kind = Kind::State;
    return readState(w, c.state);
  }
  return readRecordingCommand(w, c);
}

// One word of a line as written: the text must read back as that same word.
const std::string& word(const std::string& text) {
  // Only a leading # is refused, since within a word it does not start a comment. The text itself
  // is returned so that the check can stand inside the expression that builds the line.
  if (text.empty() || text[0] == '#') {
    throw std::invalid_argument("not one word of a script line");
  }
  for (const char ch : text) {
    if (isBlank(ch)) throw std::invalid_argument("not one word of a script line");
  }
  return text;
}

// The shortest fixed notation, without an exponent, that reads back as the same double. A float
// arrives here widened, so 12.5 gives "12.5" but 0.1f gives "0.10000000149011612".
std::string number(double v) {
  char buf[400];  // the longest fixed form of a float, far below this
#if defined(__cpp_lib_to_chars)
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) throw std::invalid_argument("number out of range");
  return std::string(buf, end);
#else
  // Where the C++ library has no floating-point to_chars (emscripten's): the fewest decimals
  // that read back as `v`, as to_chars writes it.
  if (!std::isfinite(v)) throw std::invalid_argument("number out of range");
  // For 12.5, no decimals gives "12", which reads back as another number, and one decimal gives
  // "12.5". NaN must be refused before the loop because it never equals what strtod returns.
  for (int decimals = 0;; ++decimals) {
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    if (n < 0 || n >= static_cast<int>(sizeof buf)) {
      throw std::invalid_argument("number out of range");
    }
    if (std::strtod(buf, nullptr) == v) return std::string(buf, static_cast<std::size_t>(n));
  }
#endif
}

std::string coordinateText(float v) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // as well.
  if (!(std::abs(v) <= kMaxCoordinate)) throw std::invalid_argument("coordinate out of range");
  return number(v);
}

// A counter of the state with 17 significant digits, as pelk-replay prints it (%.17g, whatever
// the locale); inf and -inf as they are.
std::string counterText(double v) {
  // Seventeen significant digits are enough for any double to read back unchanged, so 0.1 is
  // written as 0.10000000000000001.
  if (std::isnan(v)) throw std::invalid_argument("a counter that is not a number");
  char buf[32];
#if defined(__cpp_lib_to_chars)
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
  if (ec != std::errc()) throw std::invalid_argument("counter out of range");
  return std::string(buf, end);
#else
  // to_chars with a precision is printf's %.*g in the C locale, whose point musl always writes.
  const int n = std::snprintf(buf, sizeof buf, "%.17g", v);
  if (n < 0 || n >= static_cast<int>(sizeof buf)) {
    throw std::invalid_argument("counter out of range");
  }
  return std::string(buf, static_cast<std::size_t>(n));
#endif
}

// The words after "state", in the order readState expects them. Only the pass needs a range check
// here: counterText refuses NaN, and the other fields cannot leave 32 bits.
std::string stateText(const PassState& s) {
  if (s.pass < 0 || s.pass > kMaxRecordedPasses) throw std::invalid_argument("pass out of range");
  std::string text = "pass=" + std::to_string(s.pass);
  for (const StateField& f : kStateFields) {
    text += " ";
    text += f.name;
    text += "=";
    text += f.counter != nullptr ? counterText(s.*f.counter) : std::to_string(s.*f.whole);
  }
  return text;
}

}  // namespace

bool ScriptReader::readLine() {
  line_.clear();
  // Takes characters straight from the buffer, since the stream's own input functions catch what
  // the buffer throws and merely set badbit, which would make a failed read look like the end of
  // the script. A stream without a buffer reads as an empty script.
  std::streambuf* const buf = in_.rdbuf();
  if (buf == nullptr) return false;
  for (;;) {
    int c = 0;
    try {
      c = buf->sbumpc();
    } catch (const std::ios_base::failure& e) {  // the file's read failed (a folder, EIO)
      // The line being read is not counted until it is complete, hence the + 1.
      throw ScriptError("line " + std::to_string(lineNumber_ + 1) +
                        ": cannot be read: " + e.code().message());
    }
    if (c == std::char_traits<char>::eof()) {
      // Reading past the stream's own functions leaves its state alone, so the end is recorded by
      // hand. A last line without a newline still counts: "close" with nothing after it is one
      // line, and the following call finds line_ empty and returns false.
      in_.setstate(std::ios::eofbit);
      if (line_.empty()) return false;
      ++lineNumber_;
      return true;
    }
    if (c == '\n') {
      ++lineNumber_;
      return true;
    }
    // Tested after the newline and before the character is stored, so a line of exactly 4096 bytes
    // is accepted and a 4097th byte is refused without line_ growing. A carriage return counts
    // towards the limit.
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
    // Does not return, so the code after a call to it can rely on the condition just tested.
    const auto refuse = [&](const std::string& why) {
      throw ScriptError("line " + std::to_string(lineNumber_) + ": " + why);
    };
    ScriptCommand c;
    // Settings are read here and not in readCommand because their place depends on passSeen_ and
    // their errors have texts of their own. With the wrong number of words the line goes on to
    // readCommand and is refused as unreadable.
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
    // Set by any pass that was read, "pass 0" included; from then on settings are refused.
    if (c.kind == ScriptCommand::Kind::Pass) passSeen_ = true;
    return c;
  }
  return std::nullopt;
}

namespace {

// Writes only the fields that belong to the command's kind and ignores the others. The ranges
// tested here are the ones the readers above apply.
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
      // A count of 1 is left out, as it is the reader's default: count 1 with key 37 gives "pass
      // keys 37", count 3 with 37 and 39 gives "pass 3 keys 37,39". Without keys the word "keys"
      // is not written, since the reader wants a list after it.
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
    case Kind::Close:
      return "close";
    case Kind::State:
      return "state " + stateText(c.state);
    case Kind::Recording:
      // There is no upper limit to test, as version() saturates: INT64_MAX is written in full and
      // reads back as itself.
      if (c.count < 1) throw std::invalid_argument("recording format");
      return "recording " + std::to_string(c.count);
    case Kind::Passes:
      if (c.count < 0 || c.count > kMaxRecordedPasses) throw std::invalid_argument("passes");
      return "passes " + std::to_string(c.count);
    case Kind::End:
      return std::string("end ") + gameEndName(c.end);
    case Kind::Frame: {
      if (c.count == 0) return "frame none";
      if (c.count < 0 || c.count > kMaxRecordedPasses) throw std::invalid_argument("frame pass");
      // Sixteen digits and the terminating NUL. The zero padding is needed because hash() accepts
      // no shorter text: 0x1f becomes 000000000000001f.
      char h[17];
      std::snprintf(h, sizeof h, "%016" PRIx64, c.hash);
      return "frame " + std::to_string(c.count) + " " + h;
    }
  }
  // Reached only by a kind outside the enumeration, since every case above returns or throws.
  throw std::invalid_argument("unknown command");
}

}  // namespace

const char* gameEndName(GameEnd end) {
  for (const auto& [e, name] : kEnds) {
    if (e == end) return name.data();
  }
  throw std::invalid_argument("unknown end");
}

std::string stateDifferences(const PassState& want, const PassState& got) {
  std::string out;
  for (const StateField& f : kStateFields) {
    // Counters are compared exactly, so equal infinities agree. A NaN differs even from itself and
    // would then make counterText throw, so both states must be free of it.
    const bool same =
        f.counter != nullptr ? want.*f.counter == got.*f.counter : want.*f.whole == got.*f.whole;
    if (same) continue;
    const auto text = [&](const PassState& s) {
      return f.counter != nullptr ? counterText(s.*f.counter) : std::to_string(s.*f.whole);
    };
    if (!out.empty()) out += ", ";
    // A pose of 3 where the recording has 2 gives "pose 3 (recorded 2)".
    out += std::string(f.name) + " " + text(got) + " (recorded " + text(want) + ")";
  }
  return out;
}

std::string scriptLine(const ScriptCommand& command) {
  std::string line = lineOf(command);
  // Keeps the writer within what readLine accepts: after "dump " a file's name can have 4091
  // bytes. A long list of keys can reach the limit too.
  if (line.size() > kMaxScriptLine) throw std::invalid_argument("longer than a script line");
  return line;
}

}  // namespace pelk
