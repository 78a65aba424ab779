/*
 * Tests the text form of replay scripts in both directions, the recordings built on it, and the
 * escaping of text for display. Script text goes through ScriptReader into ScriptCommand values
 * and back through scriptLine(), and is compared at either end or by the exact ScriptError
 * message. The recording tests put RecordingReader or checkRecording() over the same kind of text,
 * mostly built by stateLine() and recording(), so that a case can spoil one part and keep the
 * rest. The last two tests hold printable() to chosen strings and then to ICU.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "replay/printable.h"
#include "replay/recording.h"
#include "replay/script.h"

namespace pelk {
namespace {

using Kind = ScriptCommand::Kind;

// Drains the reader until next() gives an empty optional. A ScriptError is let through, since
// refusal() depends on catching it; the commands read before the bad line are lost with it.
std::vector<ScriptCommand> readAll(const std::string& script) {
  std::istringstream in(script);
  ScriptReader reader(in);
  std::vector<ScriptCommand> commands;
  while (auto c = reader.next()) commands.push_back(*c);
  return commands;
}

// Gives "(read)" when the whole script is accepted, so a case that should have been refused shows
// up as a plain mismatch of strings. An exception of another type is not caught here and fails the
// test.
std::string refusal(const std::string& script) {
  try {
    readAll(script);
  } catch (const ScriptError& e) {
    return e.message();
  }
  return "(read)";
}

// Each line must give one command, which scriptLine() writes in a settled form: the default count
// of 1 is left out, "+3" loses its sign and a move's "-4e0" becomes "-4". Settings keep their
// typed text instead, so "1e2 .5" comes back unchanged.
TEST(ReplayScript, ReadsEachCommandInItsWrittenForm) {
  struct Case {
    const char* line;
    const char* written;
  };
  // Several rows sit right on a limit: a pass count of 100000000, a coordinate of 1000000 and key
  // 255 are accepted here, while the next test refuses 100000001, 1000001 and 300. A recording
  // number too large for 64 bits is clamped, not refused.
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
      {"close", "close"},
      {"state pass=7 pushcount=1.5 timecount=0.10000000000000001 pose=2 movestep=40 spritex=-3 "
       "spritey=130 endframes=0 pulse=255 pulsefalling=1 mousex=-32768 mousey=32767",
       "state pass=7 pushcount=1.5 timecount=0.10000000000000001 pose=2 movestep=40 spritex=-3 "
       "spritey=130 endframes=0 pulse=255 pulsefalling=1 mousex=-32768 mousey=32767"},
      {"state pass=0 pushcount=-inf timecount=inf pose=0 movestep=0 spritex=0 spritey=0 "
       "endframes=2147483647 pulse=0 pulsefalling=0 mousex=0 mousey=-2147483648",
       "state pass=0 pushcount=-inf timecount=inf pose=0 movestep=0 spritex=0 spritey=0 "
       "endframes=2147483647 pulse=0 pulsefalling=0 mousex=0 mousey=-2147483648"},
      {"state pass=1 pushcount=1e2 timecount=-0 pose=1 movestep=1 spritex=1 spritey=1 "
       "endframes=1 pulse=1 pulsefalling=1 mousex=1 mousey=+1",
       "state pass=1 pushcount=100 timecount=-0 pose=1 movestep=1 spritex=1 spritey=1 "
       "endframes=1 pulse=1 pulsefalling=1 mousex=1 mousey=1"},
      {"recording 1", "recording 1"},
      {"recording 007", "recording 7"},
      {"recording 99999999999999999999", "recording 9223372036854775807"},  // newer, whatever
      {"passes 0", "passes 0"},
      {"passes 1000000000000", "passes 1000000000000"},
      {"end relaunch", "end relaunch"},
      {"end lost-display", "end lost-display"},
      {"frame 12 00ff00ff00ff00ff", "frame 12 00ff00ff00ff00ff"},
      {"frame none", "frame none"},
  };
  for (const Case& c : cases) {
    const auto commands = readAll(c.line);
    // This has to be an ASSERT: with no command read, commands[0] below would index an empty
    // vector.
    ASSERT_EQ(commands.size(), 1u) << c.line;
    EXPECT_EQ(scriptLine(commands[0]), c.written) << c.line;
  }
  // The rows above compare only text, so a reader and a writer that swapped the same two fields
  // would still satisfy them; here the parsed fields are checked directly.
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
  // Strings, not char pointers, because one case has a zero byte in its script and its message;
  // the lengths given there, 5 and 27, keep the text from ending at that byte.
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
      cannotRead("close 1"),
      cannotRead("state"),
      cannotRead("state pass=1"),
      // Each field must be there, in its order, with a number of its kind.
      cannotRead("state pushcount=0 pass=1 timecount=0 pose=0 movestep=0 spritex=0 spritey=0 "
                 "endframes=0 pulse=0 pulsefalling=0 mousex=0 mousey=0"),
      cannotRead("state pass=1 pushcount=nan timecount=0 pose=0 movestep=0 spritex=0 spritey=0 "
                 "endframes=0 pulse=0 pulsefalling=0 mousex=0 mousey=0"),
      cannotRead("state pass=1 pushcount=0 timecount=0 pose=1.5 movestep=0 spritex=0 "
                 "spritey=0 endframes=0 pulse=0 pulsefalling=0 mousex=0 mousey=0"),
      cannotRead("state pass=1 pushcount=0 timecount=0 pose=0 movestep=0 spritex=0 spritey=0 "
                 "endframes=0 pulse=2147483648 pulsefalling=0 mousex=0 mousey=0"),
      cannotRead("state pass=-1 pushcount=0 timecount=0 pose=0 movestep=0 spritex=0 spritey=0 "
                 "endframes=0 pulse=0 pulsefalling=0 mousex=0 mousey=0"),
      cannotRead("state pass=1 pushcount=0 timecount=0 pose=0 movestep=0 spritex=0 spritey=0 "
                 "endframes=0 pulse=0 pulsefalling=0 mousex=0 mousey=0 extra=1"),
      cannotRead("state pass=1 pushcount= timecount=0 pose=0 movestep=0 spritex=0 spritey=0 "
                 "endframes=0 pulse=0 pulsefalling=0 mousex=0 mousey=0"),
      cannotRead("recording 0"),
      cannotRead("recording -1"),
      cannotRead("recording +1"),
      cannotRead("recording 1.0"),
      cannotRead("passes -1"),
      cannotRead("passes 1000000000001"),
      cannotRead("end"),
      cannotRead("end crash"),
      cannotRead("frame 0 0000000000000000"),
      cannotRead("frame 1 00ff"),
      cannotRead("frame 1 00FF00FF00FF00FF"),
      cannotRead("frame 1 00ff00ff00ff00fg"),
      cannotRead("frame -1 00ff00ff00ff00ff"),
      cannotRead("frame nothing"),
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
  // Called by the stream when its buffer is used up. It serves the same line again and never
  // reports the end of input, so a reader that tried to take in everything first would not return.
  int_type underflow() override {
    ++linesServed;
    // The end pointer leaves out the terminating zero: of the 8 bytes, only the 7 of "pass 0\n"
    // are served. With the zero included, the next line would begin with it.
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
    // Equality shows that nothing is read ahead: with one line more pulled from the stream, this
    // count would be past i.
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
  // These values are easy to lose in text: fractions with no exact binary form, negative zero,
  // both ends of the allowed range and the smallest positive float. Negating y tries each with the
  // other sign too.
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
  // The counters as the game may hold them: tenths summed up, the extremes, infinities.
  for (const double v : {0.1 + 0.2, 271.40000000000259, -1e-310, 1.7976931348623157e308,
                         -std::numeric_limits<double>::infinity(), 5e-324}) {
    ScriptCommand state = command(Kind::State);
    state.state.pass = kMaxRecordedPasses;
    state.state.pushcount = v;
    state.state.timecount = -v;
    // Without the sign its digits, 2147483648, do not fit a signed 32-bit integer, so a reader
    // that converted them to one before applying the sign would fail here.
    state.state.mousex = INT32_MIN;
    commands.push_back(state);
  }
  ScriptCommand frame = command(Kind::Frame);
  frame.count = 1;
  // The top bit is set, so the value does not fit a signed 64-bit integer: the hash must be
  // written and read as unsigned.
  frame.hash = 0xfedcba9876543210u;
  commands.push_back(frame);
  for (const ScriptCommand& c : commands) {
    const std::string line = scriptLine(c);
    const auto back = readAll(line);
    ASSERT_EQ(back.size(), 1u) << line;
    EXPECT_EQ(back[0], c) << line;
  }
}

// scriptLine() has to throw std::invalid_argument rather than write a line that the reader would
// refuse or take for something else. Each entry breaks one rule, so none can hide behind another.
TEST(ReplayScript, RefusesToWriteWhatCannotReadBack) {
  std::vector<ScriptCommand> bad(10);
  bad[0].kind = ScriptCommand::Kind::Checksum;  // empty name
  bad[1].kind = ScriptCommand::Kind::Dump;
  bad[1].name = "a b";
  bad[2].kind = ScriptCommand::Kind::Checksum;
  // A # at the start of a word begins a comment, so this would read back as a checksum without its
  // name.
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
  // The name alone fills a line: with "dump " before it the line would be 4101 bytes, past the
  // 4096 allowed.
  bad[9].name = std::string(kMaxScriptLine, 'x');
  bad.resize(14);
  bad[10].kind = ScriptCommand::Kind::State;
  bad[10].state.pushcount = std::numeric_limits<double>::quiet_NaN();
  bad[11].kind = ScriptCommand::Kind::State;
  bad[11].state.pass = -1;
  bad[12].kind = ScriptCommand::Kind::Passes;
  bad[12].count = kMaxRecordedPasses + 1;
  bad[13].kind = ScriptCommand::Kind::Recording;
  bad[13].count = 0;
  for (const ScriptCommand& c : bad) EXPECT_THROW(scriptLine(c), std::invalid_argument);
}

// A state line of pass N with pushcount P (the rest of the fields as after the glide).
std::string stateLine(int pass, double pushcount = 0) {
  ScriptCommand c;
  c.kind = Kind::State;
  // The values are given in the order of the struct's fields, and the compiler would not notice
  // two of them swapped. timecount is half the pass number, so pass 5 gives the 2.5 checked in
  // ReadsItsPartsInOrder.
  c.state = {pass, pushcount, 0.5 * pass, 1, 10, 200, 130, 0, 255, 1, 320, 240};
  return scriptLine(c);
}

// A recording of five passes, stopped from outside after them.
std::string recording(const std::string& body = "pass 2 keys 205\n" + stateLine(2) +
                                                "\nmove 7 8\npress 1 560 430\npass 3\n" +
                                                stateLine(5) + "\n",
                      const std::string& trailer = "passes 5\nend signal\n" + stateLine(5) +
                                                   "\nframe 5 0123456789abcdef\n") {
  return "# made by hand\nrecording 1\nsettings 0.5 -2\n" + body + trailer;
}

// Reads a recording to its end, gives back the commands of the game's part and puts the trailer in
// end. It suits only recordings with settings 0.5 and -2 and five passes, since it expects those
// itself.
std::vector<ScriptCommand> readRecording(const std::string& text, RecordingEnd& end) {
  std::istringstream in(text);
  ScriptReader script(in);
  RecordingReader reader(script);
  // The speeds are asked for before the first next(), so the settings must be known by then;
  // passes() and end() wait until next() has nothing more to give.
  EXPECT_EQ(reader.timeSpeed(), "0.5");
  EXPECT_EQ(reader.countSpeed(), "-2");
  std::vector<ScriptCommand> commands;
  while (auto c = reader.next()) commands.push_back(*c);
  EXPECT_EQ(reader.passes(), 5);
  end = reader.end();
  return commands;
}

TEST(Recording, ReadsItsPartsInOrder) {
  RecordingEnd end;
  const auto commands = readRecording(recording(), end);
  std::vector<Kind> kinds;
  for (const auto& c : commands) kinds.push_back(c.kind);
  // The trailer's state is not among these commands: both State entries come from the body, and
  // the final one is found in end.state.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Pass, Kind::State, Kind::Move, Kind::Press, Kind::Pass,
                                      Kind::State}));
  EXPECT_EQ(commands[4].count, 3);
  EXPECT_EQ(end.passes, 5);
  EXPECT_EQ(end.end, GameEnd::Signal);
  EXPECT_EQ(end.state.timecount, 2.5);
  EXPECT_EQ(end.framePass, 5);
  EXPECT_EQ(end.frameHash, 0x0123456789abcdefu);
  std::istringstream again(recording());
  EXPECT_EQ(checkRecording(again).frameHash, 0x0123456789abcdefu);
  // A game that ended in the yield of its first pass, before it showed a frame.
  std::istringstream menu(
      "recording 1\nsettings 0.5 -2\npress 1 560 430\npass\npasses 1\n"
      "end relaunch\n" +
      stateLine(1) + "\nframe none\n");
  const RecordingEnd early = checkRecording(menu);
  EXPECT_EQ(early.end, GameEnd::Relaunch);
  // "frame none" is held as pass 0, a number that no frame line can give: "frame 0" with a hash is
  // refused as unreadable.
  EXPECT_EQ(early.framePass, 0);
}

TEST(Recording, RefusesWhatBreaksItsShape) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string trailer5 =
      "passes 5\nend quit\n" + stateLine(5) + "\nframe 5 0123456789abcdef\n";
  const Case cases[] = {
      {"empty", "", "line 1: not a recording (a recording begins with \"recording 1\")"},
      {"a plain script", "settings 1 1\npass\n",
       "line 1: not a recording (a recording begins with \"recording 1\")"},
      {"newer", "recording 2\nsettings 1 1\n",
       "line 1: a recording of format 2, from a newer pelk (this one reads format 1)"},
      {"no settings", "recording 1\npass\n",
       "line 2: the settings (\"settings TIME COUNT\") must come right after \"recording 1\""},
      {"a command of scripts only", recording("pass 5\ndump x.bmp\n"),
       "line 5: \"dump x.bmp\" has no place in the game's part of a recording"},
      {"a state of another pass", recording("pass 4\n" + stateLine(5) + "\n"),
       "line 5: a state of pass 5 after pass 4"},
      {"cut before the trailer", recording("pass 5\n", ""),
       "line 4: the recording stops here, without its end (\"passes\", \"end\", \"state\", "
       "\"frame\"): it is not whole"},
      {"cut inside the trailer", recording("pass 5\n", "passes 5\nend quit\n"),
       "line 6: the recording stops here, without the final state (\"state pass=N ...\"): it is "
       "not whole"},
      {"events after the last pass", recording("pass 5\nmove 1 1\n", trailer5),
       "line 6: pointer events after the last pass"},
      {"a pass count that does not add up", recording("pass 4\n", trailer5),
       "line 5: passes 5, but the recording holds 4"},
      {"the trailer out of order",
       recording("pass 5\n", "passes 5\n" + stateLine(5) + "\nend quit\n"),
       "line 6: \"" + stateLine(5) +
           "\" where the end (\"end relaunch|quit|signal|lost-display\") belongs"},
      {"a final state of another pass",
       recording("pass 5\n", "passes 5\nend quit\n" + stateLine(4) + "\nframe none\n"),
       "line 7: the final state is of pass 4, not of pass 5"},
      {"a frame after the last pass",
       recording("pass 5\n",
                 "passes 5\nend quit\n" + stateLine(5) + "\nframe 6 0123456789abcdef\n"),
       "line 8: the frame of pass 6, after the last pass, 5"},
      {"a line after the end", recording("pass 5\n", trailer5 + "pass\n"),
       "line 9: \"pass\" after the end of the recording"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    std::string got = "(read)";
    try {
      checkRecording(in);
    } catch (const ScriptError& e) {
      got = e.message();
    }
    EXPECT_EQ(got, c.message) << c.what;
  }
}

// The longest recording: its passes summed over its lines, refused at the line that goes past
// them, however small the file.
TEST(Recording, HoldsNoLongerGameThanTheLongest) {
  const std::string refused = "more than 5184000 passes (24 hours), longer than a recording may be";
  const struct {
    const char* what;
    std::vector<std::int64_t> runs;  // the pass lines' counts
    std::string message;             // empty: accepted
  } cases[] = {
      {"the longest, in one line", {kLongestRecording}, ""},
      {"the longest, in many", {kMaxPassCount / 100, kLongestRecording - kMaxPassCount / 100}, ""},
      {"a pass more", {kLongestRecording, 1}, "line 4: " + refused},
      {"a line's largest count", {kMaxPassCount}, "line 3: " + refused},
      {"10,000 lines of the largest count", std::vector<std::int64_t>(10000, kMaxPassCount),
       "line 3: " + refused},
      {"past it by one pass in the middle", {5000000, 184001, 0}, "line 4: " + refused},
  };
  // Pins the constant, because the message above and the run of 5000000 and 184001 are written for
  // this value: 24 hours of 3600 seconds at 60 passes a second.
  ASSERT_EQ(kLongestRecording, 5184000);
  for (const auto& c : cases) {
    std::string text = "recording 1\nsettings 1 1\n";
    std::int64_t passes = 0;
    for (const std::int64_t n : c.runs) {
      text += "pass " + std::to_string(n) + "\n";
      // The sum needs 64 bits: 10,000 lines of 100000000 come to 1000000000000.
      passes += n;
    }
    // (The passes of the refused cases are past a state's range, but never read that far.)
    text += "passes " + std::to_string(passes) + "\nend signal\n" +
            stateLine(static_cast<int>(std::min<std::int64_t>(passes, INT32_MAX))) +
            "\nframe none\n";
    std::istringstream in(text);
    std::string got;
    try {
      // If checkRecording() throws, this comparison is skipped and got takes the message; if it
      // accepts the text, got stays empty, as the accepted cases expect.
      EXPECT_EQ(checkRecording(in).passes, passes) << c.what;
    } catch (const ScriptError& e) {
      got = e.message();
    }
    EXPECT_EQ(got, c.message) << c.what;
  }
}

TEST(Recording, StateDifferencesNameEachFieldThatDiffers) {
  const PassState want{9, 30, 0.30000000000000004, 2, 10, 200, 130, 0, 150, 0, 320, 240};
  PassState got = want;
  got.pass = 8;  // not compared
  EXPECT_EQ(stateDifferences(want, got), "");
  got.pushcount = 20;
  got.mousey = 241;
  // This differs from the wanted value only in the last bits, so the report has to carry 17
  // significant digits; with 15, both would be shown as 0.3.
  got.timecount = 0.3;
  // Differences are listed in field order, not in the order they were made above (mousey was
  // changed before timecount), and the wanted value is the one called recorded.
  EXPECT_EQ(stateDifferences(want, got),
            "pushcount 20 (recorded 30), timecount 0.29999999999999999 (recorded "
            "0.30000000000000004), mousey 241 (recorded 240)");
}

TEST(Printable, KeepsTextAndEscapesEverythingElse) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // A backslash is doubled, so that text already holding the characters \x1b cannot be taken for
  // an escaped byte. The literal with the right-to-left override is split in two because the b
  // would otherwise be read as one more digit of the hex escape.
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

// Every character, as UTF-8, is kept exactly when ICU puts it in a kept category (and shown
// byte by byte otherwise): the table printable() looks in, the same on every system, is ICU's.
TEST(Printable, KeepsWhatIcuCallsPrintable) {
  // These must stay the same categories as in printable_table.cpp, which prints the table.
  constexpr std::uint32_t kKept =
      U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK | U_GC_ZS_MASK;
  int wrong = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (U_IS_SURROGATE(c)) continue;  // no UTF-8 form
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
    ASSERT_FALSE(error) << c;
    const std::string text(bytes, static_cast<std::size_t>(length));
    // ICU counts the backslash as punctuation, but printable() doubles it, so it does not come
    // back unchanged.
    const bool kept = c != '\\' && (U_GET_GC_MASK(c) & kKept) != 0;
    // Text that comes back unchanged was kept, so one comparison finds mistakes in both
    // directions. ++wrong runs only on a mismatch: it counts them all, while just the first ten
    // are reported one by one.
    if ((printable(text) == text) != kept && ++wrong <= 10) {
      ADD_FAILURE() << "U+" << std::hex << c << (kept ? " is kept by ICU" : " is not kept by ICU")
                    << ", shown as " << printable(text);
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace pelk
