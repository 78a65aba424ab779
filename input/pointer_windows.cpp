// The pointer on Windows: asked of the system, in the screen coordinates SDL's global ones are
// made of. A change of the game window's mode is SDL's alone here: X11's hold of the display
// while the pointer is read and put back has no counterpart to take.
#include <windows.h>

#include "input/pointer.h"

namespace pelk {

std::optional<SDL_Point> pointerOnScreen(void*) {
  POINT at{};
  if (!GetCursorPos(&at)) return std::nullopt;  // a desktop that is not the user's (locked)
  return SDL_Point{at.x, at.y};
}

int setFullscreenKeepingPointer(SDL_Window* window, Uint32 flags) {
  return SDL_SetWindowFullscreen(window, flags);
}

}  // namespace pelk
