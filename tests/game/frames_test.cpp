// Whole games through the real start-up and frame loop on the headless system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "display/minitdirectx.h"
#include "headless/runner.h"
#include "tests/lib/pixels.h"

namespace pelk {
namespace {

constexpr int kLCtrl = 29, kEsc = 1, kLeft = 203, kRight = 205;

using testing::rgb565;
const std::uint16_t kWhite565 = rgb565(255, 255, 255);
const std::uint16_t kBlack565 = 0;
const std::uint16_t kCount565 = rgb565(0, 255, 184);

// `n` push-ups: Right, then Left, n times.
std::vector<std::vector<int>> pushUps(int n) {
  std::vector<std::vector<int>> s;
  for (int i = 0; i < n; ++i) {
    s.push_back({kRight});
    s.push_back({kLeft});
  }
  return s;
}

class Frames : public ::testing::Test {
 protected:
  HeadlessRunner runner{PELK_SOURCE_DIR};
  GameState& st = runner.game.st;
};

TEST_F(Frames, OnePushUpMovesPoseAndCountBarInTheSamePass) {
  std::vector<std::uint16_t> at67, at68;
  std::vector<bool> poseMatches;
  runner.onPassEnd = [&] {
    at67.push_back(backbuffer->pixel(537, 67));
    at68.push_back(backbuffer->pixel(537, 68));
    // Every drawn pixel of the sprite's pose columns shows where the sprite stands (outside the
    // cursor square).
    const int left = st.pose == 2 ? 140 : 0, width = st.pose == 2 ? 139 : 140;
    bool same = true;
    for (int y = 0; y < 243; y += 3) {
      for (int x = 0; x < width; x += 3) {
        const std::uint16_t s = st.spritesurf->pixel(left + x, y);
        const int sx = st.spritex + x, sy = st.spritey + y;
        const bool underCursor =
            sx >= st.mousex && sx < st.mousex + 10 && sy >= st.mousey && sy < st.mousey + 10;
        if (s != 0 && !underCursor && backbuffer->pixel(sx, sy) != s) same = false;
      }
    }
    poseMatches.push_back(same);
  };
  runner.text1 = "0";
  ASSERT_EQ(runner.runKeys({{kRight}, {kLeft}}), HeadlessRunner::End::Running);
  EXPECT_EQ(st.pushcount, 1);
  EXPECT_EQ(st.pose, 2);
  ASSERT_EQ(at67.size(), 2u);
  EXPECT_EQ(at67[0], kCount565);  // level 0: white border on row 66, colour from 67
  EXPECT_EQ(at67[1], kWhite565);  // level 1: the border moved to row 67
  EXPECT_EQ(at68[1], kCount565);
  EXPECT_EQ(poseMatches, (std::vector<bool>{true, true}));
}

TEST_F(Frames, CursorSquarePulses) {
  std::vector<std::uint16_t> inside, border;
  runner.onPassEnd = [&] {
    inside.push_back(backbuffer->pixel(325, 245));
    border.push_back(backbuffer->pixel(320, 240));
  };
  runner.runKeys(std::vector<std::vector<int>>(63));
  ASSERT_EQ(inside.size(), 63u);
  EXPECT_EQ(inside[0], rgb565(255, 255, 200));
  EXPECT_EQ(inside[1], rgb565(250, 250, 200));
  EXPECT_EQ(inside[31], rgb565(100, 100, 200));
  EXPECT_EQ(inside[32], rgb565(105, 105, 200));
  EXPECT_EQ(inside[62], rgb565(255, 255, 200));
  EXPECT_EQ(border[0], kBlack565);
  EXPECT_EQ(backbuffer->pixel(329, 249), kBlack565);  // last row and column inside the square
  EXPECT_NE(backbuffer->pixel(330, 250), rgb565(255, 255, 200));
}

TEST_F(Frames, SpriteGlides) {
  struct Case {
    std::vector<std::vector<int>> keys;
    std::vector<std::pair<int, std::pair<int, int>>> at;  // pass -> position after it
  };
  std::vector<std::vector<int>> step40(6, {kLCtrl});
  std::vector<std::vector<int>> fortyThenTen = step40;
  fortyThenTen.push_back({});
  fortyThenTen.push_back({kLCtrl});
  fortyThenTen.push_back({kLCtrl});
  const Case cases[] = {
      {std::vector<std::vector<int>>(25),
       {{1, {10, 10}},
        {12, {120, 120}},
        {13, {130, 130}},
        {19, {190, 130}},
        {20, {200, 130}},
        {25, {200, 130}}}},
      {step40,
       {{1, {40, 40}},
        {2, {80, 80}},
        {3, {120, 120}},
        {4, {160, 120}},
        {5, {200, 120}},
        {6, {200, 120}}}},
      {fortyThenTen, {{6, {200, 120}}, {7, {200, 130}}, {8, {200, 130}}, {9, {200, 130}}}},
  };
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    std::vector<std::pair<int, int>> pos;
    r.onPassEnd = [&] { pos.emplace_back(r.game.st.spritex, r.game.st.spritey); };
    r.runKeys(c.keys);
    for (const auto& [pass, want] : c.at) {
      ASSERT_LE(static_cast<std::size_t>(pass), pos.size());
      EXPECT_EQ(pos[static_cast<std::size_t>(pass - 1)], want) << "pass " << pass;
    }
  }
}

TEST_F(Frames, TimeRunsOutAfterTheRightNumberOfSteps) {
  struct Case {
    const char* speed;
    long lastBelow;  // the last pass after which the time is still below 300
  };
  const Case cases[] = {{"0.1", 3000}, {"0.2", 1500}, {"0.3", 999}};
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    r.text1 = c.speed;
    std::vector<double> time;
    std::vector<int> ends;
    r.onPassEnd = [&] {
      time.push_back(r.game.st.timecount);
      ends.push_back(r.game.st.endframes);
    };
    r.runKeys(std::vector<std::vector<int>>(static_cast<std::size_t>(c.lastBelow + 2)));
    const auto i = static_cast<std::size_t>(c.lastBelow - 1);
    EXPECT_LT(time[i], 300) << c.speed;
    EXPECT_GE(time[i + 1], 300) << c.speed;
    EXPECT_EQ(time[i + 2], time[i + 1]) << c.speed << ": frozen once up";
    EXPECT_EQ(ends[i + 1], 0) << c.speed << ": the pass that runs out still shows the gauge";
    EXPECT_EQ(ends[i + 2], 1) << c.speed << ": fail picture from the next frame";
  }
}

TEST_F(Frames, TimeSpeedZeroNeverFails) {
  runner.text1 = "0";
  runner.runKeys(std::vector<std::vector<int>>(4000));
  EXPECT_EQ(st.timecount, 0);
  EXPECT_EQ(st.endframes, 0);
}

TEST_F(Frames, EndOfAGame) {
  struct Case {
    const char* time;
    const char* count;
    int pushUps;
    long relaunchPass;  // the pass that runs relaunch, before its flip
    long shown;         // frames presented with the picture
  };
  const Case cases[] = {
      {"0", "1", 300, 750, 150},    // exactly 300 at push-up 300 (pass 600)
      {"0", "1.5", 200, 550, 150},  // exactly 300 at push-up 200 (pass 400)
      {"0", "1.3", 231, 537, 75},   // 300.3 at push-up 231 (pass 462): two end frames a pass
      {"0.1", "1", 0, 3152, 150},   // fail shown from pass 3002
  };
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    r.text1 = c.time;
    r.text2 = c.count;
    auto keys = pushUps(c.pushUps);
    keys.resize(4000);
    long decided = 0;
    r.onPassEnd = [&] {
      if (decided == 0 && r.game.st.endframes > 0) decided = r.passes();
    };
    EXPECT_EQ(r.runKeys(keys), HeadlessRunner::End::Relaunch) << c.count;
    EXPECT_EQ(r.passes(), c.relaunchPass) << c.count;
    EXPECT_FALSE(r.flipped()) << c.count;
    EXPECT_EQ(r.passes() - decided, c.shown) << c.count;
    EXPECT_EQ(headlessScreen().presented, c.relaunchPass - 1) << c.count;
    EXPECT_EQ(r.system.started, std::vector<std::string>{r.system.exePath()}) << c.count;
    EXPECT_EQ(r.system.ends, 1);
    EXPECT_EQ(r.system.doEventsCalls, c.relaunchPass) << "nothing runs after relaunch";
    EXPECT_EQ(r.launcherShows, 1) << "closing the game view shows the launcher";
    EXPECT_EQ(r.system.cursorShows, 1);
    EXPECT_EQ(primary, nullptr);
  }
}

TEST_F(Frames, GaugeLevels) {
  struct Case {
    const char* count;  // one push-up of this size
    std::vector<std::pair<int, std::uint16_t>> column537;
  };
  const Case cases[] = {
      {"100",
       {{165, kWhite565},
        {166, kWhite565},
        {167, kCount565},
        {362, kCount565},
        {363, kWhite565},
        {364, kBlack565}}},
      {"297", {{362, kWhite565}, {363, kWhite565}, {364, kBlack565}}},  // one row of border
      {"298", {{363, kWhite565}, {364, kBlack565}}},                    // nothing painted
      {"299", {{363, kWhite565}, {364, kBlack565}}},
      {"299.5", {{363, kWhite565}, {364, kBlack565}}},
      {"-50", {{16, kWhite565}, {17, kCount565}, {66, kCount565}}},
  };
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    r.text1 = "0";
    r.text2 = c.count;
    std::vector<std::uint16_t> column;
    r.onPassEnd = [&] {
      column.clear();
      for (int y = 0; y < 480; ++y) column.push_back(backbuffer->pixel(537, y));
    };
    r.runKeys({{kRight}, {kLeft}});
    for (const auto& [y, want] : c.column537) {
      EXPECT_EQ(column[static_cast<std::size_t>(y)], want) << c.count << " row " << y;
    }
  }
  // With the level 100 bar: its white side borders and the black gauge box around it.
  HeadlessRunner r{PELK_SOURCE_DIR};
  r.text1 = "0";
  r.text2 = "100";
  r.runKeys({{kRight}, {kLeft}});
  EXPECT_EQ(backbuffer->pixel(512, 200), kBlack565);
  EXPECT_EQ(backbuffer->pixel(513, 200), kWhite565);
  EXPECT_EQ(backbuffer->pixel(514, 200), kCount565);
  EXPECT_EQ(backbuffer->pixel(559, 200), kCount565);
  EXPECT_EQ(backbuffer->pixel(560, 200), kWhite565);
  EXPECT_EQ(backbuffer->pixel(561, 200), kBlack565);
}

TEST_F(Frames, MenuHotSpot) {
  struct Case {
    int button, shift;
    float x, y;
    bool relaunches;
  };
  const Case cases[] = {
      {1, 0, 536, 430, false}, {1, 0, 595, 430, false},   {1, 0, 560, 425, false},
      {1, 0, 560, 449, false}, {1, 0, 537, 426, true},    {1, 0, 594, 448, true},
      {2, 0, 560, 430, false}, {4, 0, 560, 430, false},   {1, 1, 560, 430, true},
      {1, 6, 560, 430, true},  {1, 0, 536.5f, 430, true},
  };
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    const auto end = r.run([&](long pass) {
      if (pass == 3) r.system.pointer.push_back({true, c.button, c.shift, c.x, c.y});
      return pass <= 5;
    });
    const auto want = c.relaunches ? HeadlessRunner::End::Relaunch : HeadlessRunner::End::Running;
    EXPECT_EQ(end, want) << c.x << "," << c.y << " button " << c.button;
    if (c.relaunches) {
      EXPECT_EQ(r.passes(), 3) << "at once, in the yield";
      EXPECT_EQ(r.system.started.size(), 1u);
    }
  }
}

TEST_F(Frames, HotSpotWorksDuringTheEndFrames) {
  runner.text2 = "300";
  const auto end = runner.run([&](long pass) {
    if (pass == 1) runner.system.pressKeys({kRight});
    if (pass == 2) runner.system.pressKeys({kLeft});
    if (pass == 10) runner.system.pointer.push_back({true, 1, 0, 560, 430});
    return true;
  });
  EXPECT_EQ(end, HeadlessRunner::End::Relaunch);
  EXPECT_EQ(runner.passes(), 10);
  EXPECT_EQ(st.endframes, 8);
}

TEST_F(Frames, MouseMovesTheCursorSquare) {
  struct Case {
    float x, y;
    int wantX, wantY;
  };
  const Case cases[] = {{100, 0, 100, 1},        {100, -20, 100, 1},     {-5, 479, -5, 479},
                        {700.5f, 500, 700, 500}, {10.5f, 11.5f, 10, 12}, {1e9f, 3, 32767, 3}};
  for (const Case& c : cases) {
    HeadlessRunner r{PELK_SOURCE_DIR};
    std::vector<std::pair<int, int>> seen;
    r.onPassEnd = [&] { seen.emplace_back(r.game.st.mousex, r.game.st.mousey); };
    r.run([&](long pass) {
      if (pass == 2) r.system.pointer.push_back({false, 0, 0, c.x, c.y});
      return pass <= 2;
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(320, 240)) << "before the mouse first moves";
    EXPECT_EQ(seen[1], std::make_pair(c.wantX, c.wantY)) << c.x << "," << c.y;
  }
}

TEST_F(Frames, EscapeEndsWithoutANewCopy) {
  const auto end = runner.runKeys({{}, {}, {kEsc}, {}});
  EXPECT_EQ(end, HeadlessRunner::End::Quit);
  EXPECT_EQ(runner.passes(), 3);
  EXPECT_TRUE(runner.flipped()) << "the pass ends after its flip";
  EXPECT_TRUE(runner.system.started.empty());
  EXPECT_EQ(runner.system.cursorShows, 1);
  EXPECT_EQ(primary, nullptr);
}

TEST_F(Frames, CloseRequestLeavesLikeEscape) {
  const auto end = runner.run([&](long pass) {
    if (pass == 2) runner.game.closeRequested();
    return true;
  });
  EXPECT_EQ(end, HeadlessRunner::End::Quit);
  EXPECT_EQ(runner.passes(), 2);
  EXPECT_TRUE(runner.system.started.empty());
  EXPECT_EQ(dd, nullptr);
}

TEST_F(Frames, LaterShowStartsNoSecondGame) {
  int shows = 0;
  runner.run([&](long pass) {
    if (pass == 2) {
      ++shows;
      runner.game.Show();  // a launcher tick while the game runs
    }
    return pass <= 3;
  });
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(runner.passes(), 4);
}

class StartUpFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("pelk-startup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "gamedata/images");
    for (const char* f : {"pelk.bmp", "background.bmp", "menu.bmp", "clear.bmp", "fail.bmp"}) {
      std::filesystem::copy_file(std::filesystem::path(PELK_SOURCE_DIR) / "gamedata/images" / f,
                                 dir / "gamedata/images" / f);
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(StartUpFailures, MissingOrBrokenPicturesAreNamedAndNoFrameRuns) {
  std::filesystem::remove(dir / "gamedata/images/fail.bmp");
  {
    std::ofstream broken(dir / "gamedata/images/menu.bmp", std::ios::trunc);
    broken << "not a bitmap";
  }
  HeadlessRunner r{dir.string()};
  EXPECT_EQ(r.runKeys({{}, {}}), HeadlessRunner::End::Quit);
  EXPECT_EQ(r.passes(), 0);
  ASSERT_EQ(r.system.messages.size(), 1u);
  EXPECT_NE(r.system.messages[0].find("fail.bmp"), std::string::npos);
  EXPECT_NE(r.system.messages[0].find("menu.bmp"), std::string::npos);
  EXPECT_EQ(r.system.messages[0].find("pelk.bmp"), std::string::npos);
  EXPECT_EQ(r.system.cursorShows, 1) << "the display is given back";
  EXPECT_EQ(primary, nullptr);
  EXPECT_EQ(headlessScreen().presented, 0);
}

TEST_F(StartUpFailures, NoKeyboardShowsTheInputMessageAndLeavesTheDisplayAlone) {
  HeadlessRunner r{dir.string()};
  r.system.keyboardAvailable_ = false;
  EXPECT_EQ(r.runKeys({{}}), HeadlessRunner::End::Quit);
  EXPECT_EQ(r.system.messages, std::vector<std::string>{std::string(kInputInitFailed)});
  EXPECT_EQ(r.system.cursorHides, 0);
  EXPECT_EQ(dx, nullptr);
}

TEST_F(StartUpFailures, KeyboardFailingMidGameReleasesTheDisplay) {
  HeadlessRunner r{dir.string()};
  r.run([&](long pass) {
    if (pass == 3) r.system.keyboardFails = true;
    return true;
  });
  EXPECT_EQ(r.passes(), 3);
  EXPECT_EQ(r.system.messages.size(), 1u);
  EXPECT_EQ(r.system.cursorShows, 1);
  EXPECT_EQ(primary, nullptr);
}

TEST_F(StartUpFailures, RelaunchThatCannotStartSaysSo) {
  HeadlessRunner r{dir.string()};
  r.system.startFails = true;
  const auto end = r.run([&](long pass) {
    if (pass == 2) r.system.pointer.push_back({true, 1, 0, 560, 430});
    return true;
  });
  EXPECT_EQ(end, HeadlessRunner::End::Quit);
  EXPECT_EQ(r.passes(), 2);
  ASSERT_EQ(r.system.messages.size(), 1u);
  EXPECT_NE(r.system.messages[0].find(r.system.exePath()), std::string::npos);
  EXPECT_EQ(r.system.ends, 1);
  EXPECT_EQ(primary, nullptr);
}

}  // namespace
}  // namespace pelk
