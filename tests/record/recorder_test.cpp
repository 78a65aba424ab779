// The recorder on headless games: the recording holds what the game was given and the states it
// went through, for every way a game ends, and pelk-replay --verify agrees with it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recorded.h"
#include "replay/recording.h"

namespace pelk {
namespace {

using Kind = ScriptCommand::Kind;

// A recording read back: the keys and the events of each pass, the state lines, the trailer.
struct ReadBack {
  std::vector<std::vector<int>> keys;              // of pass n at [n - 1]
  std::vector<std::vector<ScriptCommand>> events;  // of the yield of pass n at [n - 1]
  std::vector<PassState> states;
  RecordingEnd end;
  std::string timeSpeed, countSpeed;
};

ReadBack readBack(const std::string& text) {
  std::istringstream in(text);
  ScriptReader script(in);
  RecordingReader reader(script);
  ReadBack r;
  r.timeSpeed = reader.timeSpeed();
  r.countSpeed = reader.countSpeed();
  std::vector<ScriptCommand> pending;
  while (const auto c = reader.next()) {
    if (c->kind == Kind::State) {
      r.states.push_back(c->state);
    } else if (c->kind != Kind::Pass) {
      pending.push_back(*c);
    } else {
      for (std::int64_t i = 0; i < c->count; ++i) {
        r.keys.push_back(c->keys);
        r.events.push_back(i == 0 ? std::exchange(pending, {}) : std::vector<ScriptCommand>{});
      }
    }
  }
  r.end = reader.end();
  return r;
}

// pelk-replay --verify on a recording: its exit status and what it printed.
struct Verdict {
  int status = -1;
  std::string output;
};
Verdict verify(const std::string& recording, const std::string& name) {
  // A name of this run's own: suites of other build trees may run the same case meanwhile.
  const auto file = std::filesystem::temp_directory_path() /
                    ("pelk-recorder-test-" + std::to_string(getpid()) + "-" + name);
  std::ofstream(file, std::ios::binary) << recording;
  Verdict v;
  const std::string command = std::string(PELK_REPLAY) + " --verify '" + file.string() + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return v;
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), buf.size(), out) != nullptr) v.output += buf.data();
  const int status = pclose(out);
  v.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove(file);
  return v;
}

TEST(Recorder, HoldsWhatTheGameWasGivenAndTheStatesItWentThrough) {
  RecordedGame g;
  g.runner.text1 = "0.25";
  g.runner.text2 = "30";
  const auto end = g.runner.run([&](std::int64_t n) {
    givePass(g.runner, n);
    if (n == 90) g.runner.system.pressKeys({1});  // Escape
    return true;
  });
  ASSERT_EQ(end, HeadlessRunner::End::Quit);
  ASSERT_EQ(g.sink.commits, 1);
  const ReadBack r = readBack(g.sink.written);
  EXPECT_EQ(r.timeSpeed, "0.25");
  EXPECT_EQ(r.countSpeed, "30");

  ASSERT_EQ(r.keys.size(), 90u);
  for (std::int64_t n = 1; n <= 90; ++n) {
    const auto& got = r.keys[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(got, n == 90 ? std::vector<int>{1} : keysOf(n)) << "pass " << n;
    // Every move as it was delivered, y above the screen too; none twice.
    const auto& events = r.events[static_cast<std::size_t>(n - 1)];
    if (n % 5 != 0) {
      EXPECT_TRUE(events.empty()) << "pass " << n;
      continue;
    }
    ASSERT_EQ(events.size(), 2u) << "pass " << n;
    EXPECT_EQ(events[0].kind, Kind::Move);
    EXPECT_EQ(events[0].x, static_cast<float>(n));
    EXPECT_EQ(events[0].y, static_cast<float>(2 * n));
    EXPECT_EQ(events[1].x, 10.5f);
    EXPECT_EQ(events[1].y, -3.0f);
  }
  // A state line after each run of passes, each the state the game was in then.
  ASSERT_GT(r.states.size(), 20u);
  for (const PassState& s : r.states) {
    ASSERT_GE(s.pass, 1);
    ASSERT_LE(s.pass, 89);
    EXPECT_EQ(s, g.states[static_cast<std::size_t>(s.pass - 1)]) << "pass " << s.pass;
  }
  EXPECT_GT(g.states.back().pushcount, 0);
  // The end: Escape in pass 90, after its flip.
  EXPECT_EQ(r.end.end, GameEnd::Quit);
  EXPECT_EQ(r.end.passes, 90);
  EXPECT_EQ(r.end.state, passState(g.runner.game.st, 90));
  EXPECT_EQ(r.end.framePass, 90);
  const auto& frame = *headlessScreen().last;
  EXPECT_EQ(r.end.frameHash,
            frameHash(static_cast<const std::uint16_t*>(frame.pixels), frame.pitch));
}

// A termination signal read by the yield of pass `pass`.
void signalAt(RecordedGame& g, std::int64_t pass) {
  g.desk.outside = [&g, pass](const char* where) {
    if (g.runner.passes() == pass && std::string(where) == "yield") endProgramNow();
  };
}

TEST(Recorder, QuietPassesAreOneLine) {
  RecordedGame g;
  g.runner.text1 = "0";  // the time stands still
  signalAt(g, 3601);
  g.runner.run([&](std::int64_t) { return true; });
  const std::string& text = g.sink.written;
  EXPECT_NE(text.find("\npass 3600\nstate pass=3600 "), std::string::npos) << text;
  EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 10) << text;
}

// A game longer than a recording may be is recorded up to there, as if stopped from outside,
// and goes on; the replay agrees.
TEST(Recorder, StopsAtTheLongestRecording) {
  RecordedGame g(50);
  g.runner.text1 = "0.25";
  g.runner.text2 = "30";
  g.runner.run([&](std::int64_t n) {
    givePass(g.runner, n);
    return n <= 80;
  });
  EXPECT_EQ(g.runner.passes(), 81);  // the game went on
  ASSERT_EQ(g.sink.commits, 1);
  const ReadBack r = readBack(g.sink.written);
  EXPECT_EQ(r.keys.size(), 50u);
  EXPECT_EQ(r.end.passes, 50);
  EXPECT_EQ(r.end.end, GameEnd::Signal);
  EXPECT_EQ(r.end.state, g.states[49]);
  const Verdict v = verify(g.sink.written, "longest");
  EXPECT_EQ(v.status, 0) << v.output;
}

// Every way a game ends, each a line of the trailer, and the replay agrees with each.
TEST(Recorder, RecordsEveryEndSoThatTheReplayAgrees) {
  struct Case {
    const char* name;
    std::function<void(RecordedGame&, std::int64_t pass)> atPass;  // before the pass's yield
    std::function<void(RecordedGame&, const char* where)> outside;
    GameEnd end;
    std::int64_t passes;  // in the recording
  };
  const auto at = [](std::int64_t pass, const char* place, auto what) {
    return [=](RecordedGame& g, const char* where) {
      if (g.runner.passes() == pass && std::string(where) == place) what(g);
    };
  };
  const auto signal = [](RecordedGame&) { endProgramNow(); };
  const auto lost = [](RecordedGame& g) {
    g.recorder.stopFromOutside(GameEnd::LostDisplay);
    throw ProgramEnd{};  // the desktop's handler ends the process at once
  };
  const Case cases[] = {
      {"escape",
       [](RecordedGame& g, std::int64_t n) {
         if (n == 61) g.runner.system.pressKeys({1});
       },
       nullptr, GameEnd::Quit, 61},
      {"menu",
       [](RecordedGame& g, std::int64_t n) {
         if (n == 61) g.runner.system.pointer.push_back({true, 1, 0, 560, 430});
       },
       nullptr, GameEnd::Relaunch, 61},
      {"close",
       [](RecordedGame& g, std::int64_t n) {
         if (n == 61) g.runner.system.pointer.push_back({false, 0, 0, 0, 0, true});
       },
       nullptr, GameEnd::Quit, 61},
      // Push-ups of 100 in passes 4, 11 and 18, then the end delay of 150 passes.
      {"clear", nullptr, nullptr, GameEnd::Relaunch, 18 + 150},
      {"signal", nullptr, at(61, "yield", signal), GameEnd::Signal, 60},
      {"signal-in-box",
       [](RecordedGame& g, std::int64_t n) {
         if (n == 61) g.runner.system.keyboardFails = true;  // the game tells of it in a box
       },
       at(61, "box", signal), GameEnd::Signal, 60},
      {"lost-display-in-present", nullptr, at(61, "present", lost), GameEnd::LostDisplay, 60},
      {"lost-display-in-yield", nullptr, at(61, "yield", lost), GameEnd::LostDisplay, 60},
      {"lost-display-first-pass", nullptr, at(1, "present", lost), GameEnd::LostDisplay, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedGame g;
    if (std::string(c.name) == "clear") g.runner.text2 = "100";
    if (c.outside) g.desk.outside = [&](const char* where) { c.outside(g, where); };
    g.runner.run([&](std::int64_t n) {
      if (std::string(c.name) == "clear") {
        g.runner.system.pressKeys(keysOf(n));
      } else {
        givePass(g.runner, n);
      }
      if (c.atPass) c.atPass(g, n);
      return n < 1000;
    });
    ASSERT_EQ(g.sink.commits, 1);
    const ReadBack r = readBack(g.sink.written);
    EXPECT_EQ(r.end.end, c.end);
    EXPECT_EQ(r.end.passes, c.passes);
    EXPECT_EQ(static_cast<std::int64_t>(r.keys.size()), c.passes);
    if (!endedByTheGame(c.end) && c.passes > 0) {
      // Stopped from outside: up to the last whole pass, as the runner saw it.
      EXPECT_EQ(r.end.state, g.states[static_cast<std::size_t>(c.passes - 1)]);
      EXPECT_EQ(r.end.framePass, c.passes);
    }
    const Verdict v = verify(g.sink.written, c.name);
    EXPECT_EQ(v.status, 0) << v.output;
    EXPECT_NE(v.output.find(": the replay agrees: " + std::to_string(c.passes) + " passes, " +
                            gameEndName(c.end) + ", "),
              std::string::npos)
        << v.output;
  }
}

TEST(Recorder, WritesNothingForAGameThatNeverPlayedAPass) {
  {
    // The launcher's exit: the game never opened.
    RecordedGame g;
    g.recorder.endProgram();
    EXPECT_EQ(g.sink.commits, 0);
    EXPECT_EQ(g.sink.discards, 1);
    EXPECT_EQ(g.sink.written, "");
  }
  {
    // Pictures missing: the game ends in its start-up, before its first pass. (A folder of this
    // run's own, empty: another program may leave pictures in the temporary folder itself.)
    std::string empty = (std::filesystem::temp_directory_path() / "pelk-recorder-test-XXXXXX");
    ASSERT_NE(mkdtemp(empty.data()), nullptr);
    RecordedGame g;
    g.runner.system.dataFolder_ = empty;
    EXPECT_EQ(g.runner.run([](std::int64_t) { return true; }), HeadlessRunner::End::Quit);
    EXPECT_EQ(g.sink.commits, 0);
    EXPECT_EQ(g.sink.discards, 1);
    std::filesystem::remove(empty);
  }
  {
    // A recorder that goes away with its game unfinished leaves nothing either.
    MemorySink sink;
    {
      HeadlessRunner runner{PELK_SOURCE_DIR};
      Recorder recorder(runner.system, sink);
      setSystem(&recorder);
      recorder.watch(runner.game.st);
      runner.run([](std::int64_t n) { return n <= 5; });
      setSystem(&runner.system);
      EXPECT_EQ(sink.discards, 0);
    }
    EXPECT_EQ(sink.commits, 0);
    EXPECT_EQ(sink.discards, 1);
  }
}

TEST(Recorder, OnlyTheFirstEndCounts) {
  RecordedGame g;
  signalAt(g, 6);
  g.runner.run([](std::int64_t) { return true; });
  g.recorder.stopFromOutside(GameEnd::LostDisplay);
  g.recorder.endProgram();
  EXPECT_EQ(g.sink.commits, 1);
  EXPECT_EQ(readBack(g.sink.written).end.end, GameEnd::Signal);
}

// A recording the game did not make: the first pass that differs is named, with what differs.
TEST(Recorder, TheReplayNamesWhereARecordingDiffers) {
  RecordedGame g;
  signalAt(g, 41);
  g.runner.run([&](std::int64_t n) {
    givePass(g.runner, n);
    return true;
  });
  const std::string good = g.sink.written;
  struct Case {
    const char* what;
    std::string from, to;  // the first `from` replaced by `to`
    std::string said;
  };
  const Case cases[] = {
      {"a key that was not pressed", "pass keys 203\n", "pass keys 205\n",
       "the state after pass 4 differs (after pass 3 it agreed): pushcount 0 (recorded 1), pose 1 "
       "(recorded 2)"},
      {"a move elsewhere", "move 10.5 -3\n", "move 11.5 -3\n",
       "the state after pass 9 differs (after pass 4 it agreed): mousex 12 (recorded 10)"},
      {"a game that goes on", "end signal", "end relaunch",
       "the recording ends (relaunch) in pass 40; the replay went on after pass 40"},
      {"a frame", "\nframe 40 ", "\nframe 39 ", "the last frame shown, of pass 39, differs: "},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    const auto at = bad.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    bad.replace(at, c.from.size(), c.to);
    const Verdict v = verify(bad, "differs");
    EXPECT_EQ(v.status, 1) << c.what << ": " << v.output;
    EXPECT_NE(v.output.find("pelk-replay: "), std::string::npos) << c.what << ": " << v.output;
    EXPECT_NE(v.output.find(c.said), std::string::npos) << c.what << ": " << v.output;
  }
}

}  // namespace
}  // namespace pelk
