// The key-name table and the push-up rule, on scripted keyboard snapshots.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/game.h"
#include "headless/headless.h"
#include "platform/keycodes.h"

namespace pelk {
namespace {

// Feeds the game scripted sets of held keys and checks what a keyboard scan does to its state. The
// fixture puts a fake system in place and builds a keyboard device on it; scan then sets the keys
// on that system and lets enterkey read them, so a list of scans plays out a sequence of game
// passes. Results in game.st carry over from one scan to the next, and reset starts them afresh
// between table rows. The numeric codes matter as well as the keys, because the expected results
// differ for keys coded below and above Left (203).
constexpr int kEsc = DIK_ESCAPE, kLCtrl = DIK_LCONTROL, kA = 30, kUp = 200, kLeft = DIK_LEFT,
              kRight = DIK_RIGHT, kDown = 208, kUnnamed = 89;

// The launcher a GameView must be built with: fixed strings and a Show that does nothing, so no
// window is needed to run the scans.
struct NoLauncher : LauncherView {
  std::string Text1() const override { return "0.1"; }
  std::string Text2() const override { return "1"; }
  std::string decimalPoint() const override { return "."; }
  void Show() override {}
};

// A game view with only its keyboard set up, as the start-up leaves it.
class KeyScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // The system goes in before reset, so it is already in place when the keyboard device is
    // created, acquired and later read.
    setSystem(&system);
    reset();
  }
  // Runs before the fixture's members are destroyed, so the global system pointer never outlives
  // the object it points to.
  void TearDown() override { setSystem(nullptr); }

  // Replaces the whole GameState, so counts, pose and the memory of earlier arrows from one table
  // row can't leak into the next. It doesn't touch game.quit, which lies outside st.
  void reset() {
    game.st = GameState{};
    game.st.di = DirectInputCreate();
    game.st.keyboard = game.st.di->CreateDevice("GUID_SysKeyboard");
    game.st.keyboard->SetCommonDataFormat(DIFORMAT_KEYBOARD);
    game.st.keyboard->Acquire();
    game.st.pose = 1;
    // Neither of the steps the rule table expects (10 and 40), so a row passes only if the scan
    // itself wrote movestep.
    game.st.movestep = 20;
    game.st.countspeed = 1;
  }

  // One pass with exactly these keys down: a key left out of the list counts as released, and an
  // empty list is an idle pass. The order of the list has no effect on the result.
  void scan(const std::vector<int>& down) {
    system.pressKeys(down);
    game.enterkey();
  }

  HeadlessSystem system;
  NoLauncher launcher;
  // Declared after launcher because it is constructed from it; members are built in order of
  // declaration and destroyed in reverse.
  GameView game{launcher};
};

// Names are compared character for character, including the trailing space in slots 14 and 52 and
// the leading v in slot 69. Codes missing from the map must give an empty string.
TEST_F(KeyScan, KeyNamesTableIsExact) {
  const std::map<int, std::string> named = {
      {1, "DIK_ESCAPE"},
      {2, "DIK_1"},
      {3, "DIK_2"},
      {4, "DIK_3"},
      {5, "DIK_4"},
      {6, "DIK_5"},
      {7, "DIK_6"},
      {8, "DIK_7"},
      {9, "DIK_8"},
      {10, "DIK_9"},
      {11, "DIK_0"},
      {12, "DIK_MINUS"},
      {13, "DIK_EQUALS"},
      {14, "DIK_BACK "},
      {15, "DIK_TAB"},
      {16, "DIK_Q"},
      {17, "DIK_W"},
      {18, "DIK_E"},
      {19, "DIK_R"},
      {20, "DIK_T"},
      {21, "DIK_Y"},
      {22, "DIK_U"},
      {23, "DIK_I"},
      {24, "DIK_O"},
      {25, "DIK_P"},
      {26, "DIK_LBRACKET"},
      {27, "DIK_RBRACKET"},
      {28, "DIK_RETURN"},
      {29, "DIK_LCONTROL"},
      {30, "DIK_A"},
      {31, "DIK_S"},
      {32, "DIK_D"},
      {33, "DIK_F"},
      {34, "DIK_G"},
      {35, "DIK_H"},
      {36, "DIK_J"},
      {37, "DIK_K"},
      {38, "DIK_L"},
      {39, "DIK_SEMICOLON"},
      {40, "DIK_APOSTROPHE"},
      {41, "DIK_GRAVE"},
      {42, "DIK_LSHIFT"},
      {43, "DIK_BACKSLASH"},
      {44, "DIK_Z"},
      {45, "DIK_X"},
      {46, "DIK_C"},
      {47, "DIK_V"},
      {48, "DIK_B"},
      {49, "DIK_N"},
      {50, "DIK_M"},
      {51, "DIK_COMMA"},
      {52, "DIK_PERIOD "},
      {53, "DIK_SLASH"},
      {54, "DIK_RSHIFT"},
      {55, "DIK_MULTIPLY"},
      {56, "DIK_LMENU"},
      {57, "DIK_SPACE"},
      {58, "DIK_CAPITAL"},
      {59, "DIK_F1"},
      {60, "DIK_F2"},
      {61, "DIK_F3"},
      {62, "DIK_F4"},
      {63, "DIK_F5"},
      {64, "DIK_F6"},
      {65, "DIK_F7"},
      {66, "DIK_F8"},
      {67, "DIK_F9"},
      {68, "DIK_F10"},
      {69, "vDIK_NUMLOCK"},
      {70, "DIK_SCROLL"},
      {71, "DIK_NUMPAD7"},
      {72, "DIK_NUMPAD8"},
      {73, "DIK_NUMPAD9"},
      {74, "DIK_SUBTRACT"},
      {75, "DIK_NUMPAD4"},
      {76, "DIK_NUMPAD5"},
      {77, "DIK_NUMPAD6"},
      {78, "DIK_ADD"},
      {79, "DIK_NUMPAD1"},
      {80, "DIK_NUMPAD2"},
      {81, "DIK_NUMPAD3"},
      {82, "DIK_NUMPAD0"},
      {83, "DIK_DECIMAL"},
      {84, "DIK_F14"},
      {85, "DIK_F15"},
      {86, "DIK_F13"},
      {87, "DIK_F11"},
      {88, "DIK_F12"},
      {91, "DIK_NUMPADCOMMA Comma on NEC PC98 numeric keypad"},
      {116, "DIK_PAUSE"},
      {156, "DIK_NUMPADENTER"},
      {157, "DIK_RCONTROL"},
      {181, "DIK_DIVIDE"},
      {183, "DIK_SYSRQ"},
      {184, "DIK_RMENU"},
      {199, "DIK_HOME"},
      {200, "DIK_UP"},
      {201, "DIK_PRIOR"},
      {203, "DIK_LEFT"},
      {205, "DIK_RIGHT"},
      {207, "DIK_END"},
      {208, "DIK_DOWN"},
      {209, "DIK_NEXT"},
      {210, "DIK_INSERT"},
      {211, "DIK_DELETE"},
      {219, "DIK_LWIN"},
      {220, "DIK_RWIN"},
      {221, "DIK_APPS"},
  };
  // A map silently drops a repeated key, so this catches a code entered twice in the list above:
  // 88 names for codes 1 to 88 and 20 for the higher ones.
  ASSERT_EQ(named.size(), 108u);
  // Nothing is in the table before the first call.
  for (const std::string& name : game.st.keynames) EXPECT_EQ(name, "");
  for (int code = 0; code < 256; ++code) {
    const auto it = named.find(code);
    const std::string want = it == named.end() ? "" : it->second;
    // The call comes before the look at keynames, since the table is empty until KeyNames has run;
    // both the returned name and the stored slot must match.
    EXPECT_EQ(game.KeyNames(static_cast<std::int16_t>(code)), want) << "slot " << code;
    EXPECT_EQ(game.st.keynames[static_cast<std::size_t>(code)], want) << "slot " << code;
  }
}

// One row of the rule table. The last three fields have defaults so that most rows can leave them
// out; they are filled by position, so a row that sets timecount must also give startCount and
// countspeed.
struct RuleCase {
  const char* name;
  std::vector<std::vector<int>> scans;
  double pushcount;  // after the last scan
  // 1 after Right and 2 after Left; with both held it ends at 1.
  int pose;
  int movestep;
  double startCount = 0;
  double countspeed = 1;
  double timecount = 0;
};

// The rows fit this rule: Left counts when pose is 1 and the last scan with a key down held
// exactly one of Left and Right. Right (pose 1, one arrow) then Left gives 1; a second Left finds
// pose 2 and adds nothing. A letter in between sets the arrow count to 0, while an idle pass keeps
// it. Another key held with Left spoils the push-up if its code is lower (Up, 200) but not if it
// is higher (Down, 208).
TEST_F(KeyScan, PushUpRule) {
  const RuleCase cases[] = {
      {"right then left", {{kRight}, {kLeft}}, 1, 2, 10},
      {"holding left adds nothing more", {{kRight}, {kLeft}, {kLeft}, {kLeft}}, 1, 2, 10},
      {"right, idle passes, left", {{kRight}, {}, {}, {kLeft}}, 1, 2, 10},
      {"a letter in between spoils it", {{kRight}, {kA}, {kLeft}}, 0, 2, 10},
      {"left ctrl in between spoils it", {{kRight}, {kLCtrl}, {kLeft}}, 0, 2, 10},
      {"down arrow alone in between spoils it", {{kRight}, {kDown}, {kLeft}}, 0, 2, 10},
      {"left ctrl held with left", {{kRight}, {kLCtrl, kLeft}}, 0, 2, 40},
      {"left ctrl with right only, released before left", {{kLCtrl, kRight}, {kLeft}}, 1, 2, 10},
      {"up arrow held with left", {{kRight}, {kUp, kLeft}}, 0, 2, 10},
      {"down arrow held with left", {{kRight}, {kDown, kLeft}}, 1, 2, 10},
      {"right held, left added", {{kRight}, {kRight, kLeft}}, 1, 1, 10},
      {"both held on adds nothing", {{kRight}, {kRight, kLeft}, {kRight, kLeft}}, 1, 1, 10},
      {"letting go of right adds nothing", {{kRight}, {kRight, kLeft}, {kLeft}}, 1, 2, 10},
      {"then right alone and left alone again",
       {{kRight}, {kRight, kLeft}, {kLeft}, {kRight}, {kLeft}},
       2,
       2,
       10},
      {"both in the first scan", {{kRight, kLeft}}, 0, 1, 10},
      {"both first, then right, left", {{kRight, kLeft}, {kRight}, {kLeft}}, 1, 2, 10},
      {"first left of a game", {{kLeft}}, 0, 2, 10},
      {"an unnamed key in between spoils it", {{kRight}, {kUnnamed}, {kLeft}}, 0, 2, 10},
      {"an unnamed key with left", {{kRight}, {kUnnamed, kLeft}}, 0, 2, 10},
      {"no key leaves pose and step", {{}}, 0, 1, 10},
      {"298 + 5 = 303, unclamped", {{kRight}, {kLeft}}, 303, 2, 10, 298, 5},
      {"nothing after the goal", {{kRight}, {kLeft}, {kRight}, {kLeft}}, 303, 2, 10, 298, 5},
      {"the time used up stops counting, pose follows", {{kRight}, {kLeft}}, 0, 2, 10, 0, 1, 300},
      {"time up, right sets pose 1", {{kLeft}, {kRight}}, 0, 1, 10, 0, 1, 300.5},
      {"count speed 1.3", {{kRight}, {kLeft}}, 1.3, 2, 10, 0, 1.3},
  };
  for (const RuleCase& c : cases) {
    reset();
    // Set after reset, which would overwrite them, and before the first scan, which already uses
    // them.
    game.st.pushcount = c.startCount;
    game.st.countspeed = c.countspeed;
    game.st.timecount = c.timecount;
    for (const auto& s : c.scans) scan(s);
    EXPECT_DOUBLE_EQ(game.st.pushcount, c.pushcount) << c.name;
    EXPECT_EQ(game.st.pose, c.pose) << c.name;
    EXPECT_EQ(game.st.movestep, c.movestep) << c.name;
    EXPECT_EQ(game.st.arrowhits, 0) << c.name;
    // Every scan must run through all 256 key slots, whichever keys are down.
    EXPECT_EQ(game.st.scanpos, 256) << c.name;
  }
}

TEST_F(KeyScan, LastArrowHitsCarriesOverIdleScans) {
  // The steps share one game without a reset, so their order matters: the idle scans repeat the 1
  // and the 2 before them, and the letter alone brings the count to 0. Up is not counted, so Left
  // with Up gives 1.
  const std::pair<std::vector<int>, int> steps[] = {
      {{kRight}, 1},     {{}, 1},           {{kRight, kLeft}, 2},
      {{}, 2},           {{kA}, 0},         {{kA, kRight}, 1},
      {{kRight, kA}, 1}, {{kLeft, kUp}, 1}, {{kUp, kLeft, kRight}, 2},
  };
  for (const auto& [down, want] : steps) {
    scan(down);
    EXPECT_EQ(game.st.lastarrowhits, want);
  }
}

TEST_F(KeyScan, EscapeSetsTheQuitFlag) {
  // An ordinary key first, to show that the flag comes from Escape and not from scanning as such.
  scan({kRight});
  EXPECT_EQ(game.quit, 0);
  scan({kEsc});
  EXPECT_EQ(game.quit, 1);
}

TEST_F(KeyScan, FailedSnapshotRaisesAndChangesNothing) {
  scan({kRight});
  // Values a successful scan of Left would change: movestep would go from 40 to 10, pushcount from
  // 0 to 1 and pose from 1 to 2. The failure must therefore come before the first of these writes.
  game.st.movestep = 40;
  system.keyboardFails = true;
  system.pressKeys({kLeft});
  EXPECT_THROW(game.enterkey(), PlatformError);
  EXPECT_EQ(game.st.movestep, 40);
  EXPECT_EQ(game.st.pushcount, 0);
  EXPECT_EQ(game.st.pose, 1);
}

}  // namespace
}  // namespace pelk
