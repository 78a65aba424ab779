#pragma once
// The DirectInput key codes the program names: PC set-1 scan codes, the E0-extended keys at
// code + 0x80. A key snapshot (KeyState) is indexed by them.
#include <cstdint>

namespace pelk {

inline constexpr std::uint8_t DIK_ESCAPE = 0x01;
inline constexpr std::uint8_t DIK_RETURN = 0x1C;
inline constexpr std::uint8_t DIK_LCONTROL = 0x1D;
inline constexpr std::uint8_t DIK_LMENU = 0x38;
inline constexpr std::uint8_t DIK_LEFT = 0xCB;
inline constexpr std::uint8_t DIK_RIGHT = 0xCD;

}  // namespace pelk
