#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tools/replayscript/printable.h"
#include "tools/replayscript/script.h"

namespace pelk {
namespace {

using Kind = ScriptCommand::Kind;

std::vector<ScriptCommand> readAll(const std::string& script) {
  std::istringstream in(script);
  ScriptReader reader(in);
  std::vector<ScriptCommand> commands;
  while (auto c = reader.next()) commands.push_back(*c);
  return commands;
}

std::string refusal(const std::string& script) {
  try {
    readAll(script);
  } catch (const ScriptError& e) {
    return e.message();
  }
  return "(read)";
}

TEST(ReplayScript, ReadsEachCommandInItsWrittenForm) {
  struct Case {
    const char* line;
    const char* written;
  };
  const Case cases[] = {
      {"settings 0 10   # trailing comment", "settings 0 10"},
      {"settings 1e2 .5", "settings 1e2 .5"},
      {"pass", "pass"},
      {"pass 1", "pass"},
      {"pass 0", "pass 0"},
      {"pass +3", "pass 3"},
      {"pass 100000000", "pass 100000000"},
      {"\tpass\t4 keys 205\t# a tab", "pass 4 keys 205"},
      {"pass keys 29,205,29", "pass keys 29,205,29"},
      {"pass keys 0,255", "pass keys 0,255"},
      {"pass\r", "pass"},  // a script with DOS line ends
      {"move 7.5 0", "move 7.5 0"},
      {"move -6 -4e0", "move -6 -4"},
      {"move 1e6 -1000000", "move 1000000 -1000000"},
      {"press 1 560 430", "press 1 560 430"},
      {"press 7 0.25 -0", "press 7 0.25 -0"},
      {"dump frame.bmp", "dump frame.bmp"},
      {"checksum 한글-café", "checksum 한글-café"},
      {"checksum a#b", "checksum a#b"},  // a # inside a word is no comment
  };
  for (const Case& c : cases) {
    const auto commands = readAll(c.line);
    ASSERT_EQ(commands.size(), 1u) << c.line;
    EXPECT_EQ(scriptLine(commands[0]), c.written) << c.line;
  }
  const auto pass = readAll("pass 4 keys 29,205")[0];
  EXPECT_EQ(pass.kind, Kind::Pass);
  EXPECT_EQ(pass.count, 4);
  EXPECT_EQ(pass.keys, (std::vector<int>{29, 205}));
  const auto press = readAll("press 4 7.5 -3")[0];
  EXPECT_EQ(press.kind, Kind::Press);
  EXPECT_EQ(press.button, 4);
  EXPECT_EQ(press.x, 7.5f);
  EXPECT_EQ(press.y, -3.0f);
}

TEST(ReplayScript, RefusesALineNamingItsNumber) {
  struct Case {
    std::string script;
    std::string message;
  };
  const auto cannotRead = [](const char* line) {
    return Case{line, std::string("line 1: cannot read \"") + line + "\""};
  };
  const Case cases[] = {
      cannotRead("bogus"),
      cannotRead("pass keys 203#x"),
      cannotRead("pass 2 keys 300"),
      cannotRead("pass keys 1,,2"),
      cannotRead("pass keys 1,"),
      cannotRead("pass keys ,1"),
      cannotRead("pass keys"),
      cannotRead("pass 3 keys"),
      cannotRead("pass 1 2"),
      cannotRead("pass -1"),
      cannotRead("pass 100000001"),
      cannotRead("pass 99999999999999999999999"),
      cannotRead("pass ++1"),
      cannotRead("pass 0x10"),
      cannotRead("move 1"),
      cannotRead("move 1 2 3"),
      cannotRead("move 1000001 0"),
      cannotRead("move nan 0"),
      cannotRead("move 1,5 0"),
      cannotRead("press 8 0 0"),
      cannotRead("press 1 0"),
      cannotRead("dump"),
      cannotRead("checksum a b"),
      cannotRead("settings 1"),
      cannotRead("Pass"),
      {std::string("pa\0ss", 5), std::string("line 1: cannot read \"pa\0ss\"", 27)},
      {"settings 0.1 abc", "line 1: \"abc\" is not a number"},
      {"settings 1e999 1", "line 1: \"1e999\" is not a number"},
      {"pass\nsettings 1 1", "line 2: settings after the first pass: \"settings 1 1\""},
      {"\n# comment\n  \npass\nbogus 1", "line 5: cannot read \"bogus 1\""},
      {std::string(kMaxScriptLine + 1, ' '), "line 1: longer than 4096 bytes"},
      {"pass\n#" + std::string(kMaxScriptLine, '#'), "line 2: longer than 4096 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.script), c.message) << c.script;
  // The longest line there may be, and a last line without its line end.
  EXPECT_EQ(readAll("#" + std::string(kMaxScriptLine - 1, 'x') + "\npass").size(), 1u);
}

// Endless "pass 0" lines: the reader must hand out each command as soon as its line is read.
class EndlessScript : public std::streambuf {
 public:
  long linesServed = 0;

 protected:
  int_type underflow() override {
    ++linesServed;
    setg(line_, line_, line_ + sizeof line_ - 1);
    return traits_type::to_int_type(line_[0]);
  }

 private:
  char line_[8] = "pass 0\n";
};

TEST(ReplayScript, ReadsOneLineAtATime) {
  EndlessScript endless;
  std::istream in(&endless);
  ScriptReader reader(in);
  for (int i = 1; i <= 3; ++i) {
    const auto c = reader.next();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->count, 0);
    EXPECT_EQ(reader.lineNumber(), i);
    EXPECT_EQ(reader.lineText(), "pass 0");
    EXPECT_EQ(endless.linesServed, i);
  }
}

TEST(ReplayScript, WritesLinesThatReadBackAsTheSameCommand) {
  const auto command = [](Kind kind) {
    ScriptCommand c;
    c.kind = kind;
    return c;
  };
  std::vector<ScriptCommand> commands;
  for (const float v :
       {0.1f, -0.0f, 7.5f, 1e6f, -1e6f, std::numeric_limits<float>::denorm_min(), 123456.789f}) {
    ScriptCommand move = command(Kind::Move);
    move.x = v;
    move.y = -v;
    commands.push_back(move);
  }
  ScriptCommand settings = command(Kind::Settings);
  settings.text1 = "0.1";
  settings.text2 = "+1e2";
  commands.push_back(settings);
  ScriptCommand pass = command(Kind::Pass);
  pass.count = kMaxPassCount;
  pass.keys = {0, 255, 205, 205};
  commands.push_back(pass);
  for (const ScriptCommand& c : commands) {
    const std::string line = scriptLine(c);
    const auto back = readAll(line);
    ASSERT_EQ(back.size(), 1u) << line;
    EXPECT_EQ(back[0], c) << line;
  }
}

TEST(ReplayScript, RefusesToWriteWhatCannotReadBack) {
  std::vector<ScriptCommand> bad(10);
  bad[0].kind = ScriptCommand::Kind::Checksum;  // empty name
  bad[1].kind = ScriptCommand::Kind::Dump;
  bad[1].name = "a b";
  bad[2].kind = ScriptCommand::Kind::Checksum;
  bad[2].name = "#x";
  bad[3].kind = ScriptCommand::Kind::Settings;
  bad[3].text1 = "abc";
  bad[3].text2 = "1";
  bad[4].count = -1;
  bad[5].keys = {256};
  bad[6].kind = ScriptCommand::Kind::Press;
  bad[6].button = 8;
  bad[7].kind = ScriptCommand::Kind::Move;
  bad[7].x = 2e6f;
  bad[8].kind = ScriptCommand::Kind::Move;
  bad[8].y = std::numeric_limits<float>::quiet_NaN();
  bad[9].kind = ScriptCommand::Kind::Dump;
  bad[9].name = std::string(kMaxScriptLine, 'x');
  for (const ScriptCommand& c : bad) EXPECT_THROW(scriptLine(c), std::invalid_argument);
}

TEST(Printable, KeepsTextAndEscapesEverythingElse) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain ASCII ~!@", "plain ASCII ~!@"},
      {"한글 café ° 😀 e\xcc\x81", "한글 café ° 😀 e\xcc\x81"},  // a combining accent
      {"\xc2\xa0\xe3\x80\x80", "\xc2\xa0\xe3\x80\x80"},        // no-break, ideographic space
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b[2J", "\\x1b[2J"},
      {"a\\x1b", "a\\\\x1b"},
      {"\t\r\n", "\\x09\\x0d\\x0a"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7f", "\\x7f"},
      {"\xc2\x85\xc2\x9b", "\\xc2\\x85\\xc2\\x9b"},  // C1 controls, NEL and CSI
      {"\x9b", "\\x9b"},                             // CSI as a lone byte
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong /
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xed\x95", "\\xed\\x95"},                    // cut short
      {"a\xe2\x80\xae"
       "b",
       "a\\xe2\\x80\\xaeb"},                                           // right-to-left override
      {"\xe2\x80\x8b\xef\xbb\xbf", "\\xe2\\x80\\x8b\\xef\\xbb\\xbf"},  // zero width, BOM
      {"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},                             // line separator
      {"\xee\x80\x80", "\\xee\\x80\\x80"},                             // private use
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace pelk
