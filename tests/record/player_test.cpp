// The player on headless games: a recording made by the recorder plays back pass for pass
// whatever the desktop's own keys and pointer do; Escape stops it; the program ends where the
// recording does and starts nothing; the timedemo runs unpaced and reports.
#include "record/player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "recorded.h"

namespace pelk {
namespace {

// A recorded game: push-ups, Left Ctrl and pointer moves, ended by `end` before pass `last`.
struct Recorded {
  std::string text;
  std::vector<PassState> states;
};
Recorded record(std::int64_t last, bool click) {
  RecordedGame g;
  g.runner.text1 = "0.25";
  g.runner.text2 = "30";
  if (!click) {
    g.desk.outside = [&g, last](const char* where) {
      if (g.runner.passes() == last && std::string(where) == "yield") endProgramNow();
    };
  }
  g.runner.run([&](std::int64_t n) {
    givePass(g.runner, n);
    if (click && n == last) g.runner.system.pointer.push_back({true, 1, 0, 560, 430});  // MENU
    return true;
  });
  return {g.sink.written, g.states};
}

// The recording played on a headless desktop whose own keys and pointer are `desk(n)`'s.
struct Played {
  HeadlessRunner::End end;
  std::int64_t passes;
  std::vector<PassState> states;
  std::vector<std::string> started;
  double slept;  // by the desktop's clock
  std::string report;
};
Played play(const std::string& recording, Player::Pace pace,
            const std::function<void(HeadlessRunner&, std::int64_t)>& desk) {
  HeadlessRunner r{PELK_SOURCE_DIR};
  std::istringstream in(recording);
  std::FILE* report = std::tmpfile();
  Played p{};
  {
    Player player(r.system, in, pace, report);
    r.text1 = player.Text1();
    r.text2 = player.Text2();
    setSystem(&player);
    player.watch(r.game.st);
    r.onPassEnd = [&] { p.states.push_back(passState(r.game.st, r.passes())); };
    p.end = r.run([&](std::int64_t n) {
      desk(r, n);
      return n < 100000;
    });
    setSystem(&r.system);
  }
  p.passes = r.passes();
  p.started = r.system.started;
  p.slept = r.system.clock_.slept();
  std::rewind(report);
  for (int c; (c = std::fgetc(report)) != EOF;) p.report += static_cast<char>(c);
  std::fclose(report);
  return p;
}

// The desktop's own keys and pointer, which the player holds back: Left held, and a click on
// MENU in every pass.
void busyDesk(HeadlessRunner& r, std::int64_t) {
  r.system.pressKeys({203});
  r.system.pointer.push_back({true, 1, 0, 560, 430});
}

TEST(Player, PlaysTheRecordedGamePassForPass) {
  const Recorded recorded = record(80, true);
  const Played p = play(recorded.text, Player::Pace::Paced, busyDesk);
  // The recorded click on MENU ends the game in pass 80, as it did; nothing is started.
  EXPECT_EQ(p.end, HeadlessRunner::End::Quit);
  EXPECT_EQ(p.passes, 80);
  EXPECT_TRUE(p.started.empty());
  EXPECT_EQ(p.states, recorded.states);
  EXPECT_GT(recorded.states.back().pushcount, 0);
  // Paced by the game itself: a sleep to every next sixtieth of a second.
  EXPECT_NEAR(p.slept, 79.0 / 60, 2.0 / 60);
  EXPECT_EQ(p.report, "");
}

TEST(Player, EndsWhereARecordingStoppedFromOutsideDoes) {
  const Recorded recorded = record(41, false);
  const Played p = play(recorded.text, Player::Pace::Paced, busyDesk);
  EXPECT_EQ(p.end, HeadlessRunner::End::Quit);
  EXPECT_EQ(p.passes, 41);  // in its yield, before its key scan
  EXPECT_EQ(p.states, recorded.states);
}

TEST(Player, EscapeOnTheDesktopStopsIt) {
  const Recorded recorded = record(80, true);
  const Played p = play(recorded.text, Player::Pace::Paced, [](HeadlessRunner& r, std::int64_t n) {
    r.system.pressKeys(n == 30 ? std::vector<int>{1} : std::vector<int>{});
  });
  EXPECT_EQ(p.end, HeadlessRunner::End::Quit);
  EXPECT_EQ(p.passes, 30);
  EXPECT_EQ(p.states.size(), 29u);
}

TEST(Player, TheTimedemoRunsUnpacedAndReports) {
  const Recorded recorded = record(80, true);
  const Played p = play(recorded.text, Player::Pace::Unpaced, busyDesk);
  EXPECT_EQ(p.states, recorded.states);
  EXPECT_EQ(p.slept, 0);  // the desktop's clock never waited
  std::istringstream lines(p.report);
  std::string line;
  std::getline(lines, line);
  // Every pass of the recording, the one whose yield ends the game (MENU) too.
  EXPECT_EQ(line.rfind("timedemo: 80 passes in ", 0), 0u) << p.report;
  EXPECT_NE(line.find(" passes per second"), std::string::npos) << p.report;
  for (const char* figure : {"  compose  min ", "  present  min "}) {
    std::getline(lines, line);
    EXPECT_EQ(line.rfind(figure, 0), 0u) << p.report;
    EXPECT_NE(line.find(" ms  median "), std::string::npos) << p.report;
    EXPECT_NE(line.find(" ms  max "), std::string::npos) << p.report;
  }
}

TEST(Player, SaysWhereTheGameDiffersFromTheRecording) {
  Recorded recorded = record(80, true);
  const auto at = recorded.text.find("pass keys 203\n");
  ASSERT_NE(at, std::string::npos);
  recorded.text.replace(at, 14, "pass keys 205\n");
  testing::internal::CaptureStderr();
  const Played p = play(recorded.text, Player::Pace::Paced, busyDesk);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.passes, 80);
  EXPECT_NE(said.find("pelk: the game differs from the recording after pass 4: pushcount 0 "
                      "(recorded 30), pose 1 (recorded 2)\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("differs", said.find("differs") + 1), std::string::npos) << "told twice";
}

}  // namespace
}  // namespace pelk
