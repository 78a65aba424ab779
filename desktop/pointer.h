#pragma once
// The pointer as the window system has it at this moment, apart from what its events have said
// so far (those may still be on their way).
#include <SDL.h>

#include <optional>

namespace pelk {

// Where the pointer is on the screen, in SDL's global coordinates, asked of the window system
// itself; nothing where it cannot say (no X11 display: Wayland, or no application object).
std::optional<SDL_Point> pointerOnScreen();

}  // namespace pelk
