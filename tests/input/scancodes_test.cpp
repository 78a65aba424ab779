/*
 * Checks the mapping from SDL scancodes to the key codes that index the game's key snapshot. One
 * test compares chosen keys with fixed codes; the other walks the whole scancode range and groups
 * scancodes by code to find collisions. In both, 0 stands for a key without a code.
 */
#include "input/scancodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace pelk {
namespace {

TEST(Scancodes, KeysTheGameUsesAndExtendedKeys) {
  // Many extended keys lie 128 above a plain one: left Ctrl is 29 and right Ctrl 157, keypad 7 is
  // 71 and Home 199. Mixing up such a pair would fail here.
  const std::pair<SDL_Scancode, int> cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},
      {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_RCTRL, 157},
      {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205},
      {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_DOWN, 208},
      {SDL_SCANCODE_HOME, 199},
      {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_KP_DIVIDE, 181},
      {SDL_SCANCODE_RALT, 184},
      {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_KP_7, 71},
      {SDL_SCANCODE_KP_8, 72},
      {SDL_SCANCODE_KP_0, 82},
      {SDL_SCANCODE_KP_PERIOD, 83},
      {SDL_SCANCODE_NUMLOCKCLEAR, 69},
      {SDL_SCANCODE_A, 30},
      {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_Z, 44},
      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F11, 87},
      {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_DELETE, 211},
      {SDL_SCANCODE_PAGEDOWN, 209},
      {SDL_SCANCODE_LGUI, 219},
      {SDL_SCANCODE_APPLICATION, 221},
      {SDL_SCANCODE_PRINTSCREEN, 183},
      {SDL_SCANCODE_NONUSBACKSLASH, 86},
      {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const auto& [sc, dik] : cases) EXPECT_EQ(dikFromScancode(sc), dik) << "scancode " << sc;
  // A value beyond SDL's range must also give 0.
  EXPECT_EQ(dikFromScancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5)), 0);
}

TEST(Scancodes, NoTwoKeysShareACodeUnlessTheyAreOneKey) {
  // Backslash and the ISO "non-US hash" are the same physical key (row 2, right end).
  const std::set<std::set<int>> samePhysicalKey = {
      {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}};
  std::map<int, std::set<int>> byCode;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const int dik = dikFromScancode(static_cast<SDL_Scancode>(sc));
    // Scancodes without a code all share 0, which is no collision, so they are left out.
    if (dik != 0) byCode[dik].insert(sc);
  }
  EXPECT_GE(byCode.size(), 104u);  // every key of a 105-key board, Backslash/ISO-hash once
  for (const auto& [dik, scs] : byCode) {
    if (scs.size() > 1) {
      // The whole group must match, so a third key on Backslash's code would fail too.
      EXPECT_TRUE(samePhysicalKey.contains(scs)) << "code " << dik;
    }
  }
}

}  // namespace
}  // namespace pelk
