#pragma once
// SDL scancodes to DirectInput key codes (PC set-1 codes; E0-extended keys at code + 0x80).
// Both follow the key's position, not its legend, so a keyboard layout changes nothing.
#include <SDL_scancode.h>

#include <cstdint>

namespace pelk {

// 0 for a scancode that has no DirectInput code.
std::uint8_t dikFromScancode(SDL_Scancode sc);

}  // namespace pelk
