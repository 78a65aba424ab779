// The keyboard scan and the push-up rule.
#include <array>
#include <string>

#include "game.h"

namespace pelk {
namespace {

// The 108 named slots of the key-name table, exactly as the game has always spelled them
// (trailing blanks, "vDIK_NUMLOCK", and the F13-F15, keypad comma and pause entries off their
// own codes included).
struct Named {
  int slot;
  const char* name;
};
constexpr Named kNamed[] = {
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
static_assert(std::size(kNamed) == 108);

}  // namespace

std::string GameView::KeyNames(std::int16_t code) {
  for (const Named& n : kNamed) st.keynames[static_cast<std::size_t>(n.slot)] = n.name;
  return st.keynames.at(static_cast<std::size_t>(code));
}

void GameView::enterkey() {
  st.keyboard->GetDeviceStateKeyboard(st.keystate);
  st.movestep = 10;
  for (st.scanpos = 0; st.scanpos <= 255; ++st.scanpos) {
    if (st.keystate[static_cast<std::size_t>(st.scanpos)] == 0) continue;
    st.keyname = KeyNames(st.scanpos);
    if (st.keyname == "DIK_ESCAPE") quit = 1;  // Escape leaves the game
    if (st.keyname == "DIK_LCONTROL") st.movestep = 40;
    if (st.keyname == "DIK_RIGHT") {
      st.pose = 1;
      st.arrowhits += 1;
    }
    if (st.keyname == "DIK_LEFT") {
      st.arrowhits += 1;
      if (st.pose == 1 && st.lastarrowhits == 1 && st.pushcount < kCountGoal &&
          st.timecount < kTimeLimit) {
        st.pushcount += st.countspeed;
      }
      st.pose = 2;
    }
    st.lastarrowhits = st.arrowhits;
  }
  st.arrowhits = 0;
}

}  // namespace pelk
