#pragma once
// The pointer as the window system has it at this moment, apart from what its events have said
// so far (those may still be on their way), and a change of the game window's mode that leaves
// it where it is.
#include <SDL.h>

#include <optional>

namespace pelk {

// Where the pointer is on the screen, in SDL's global coordinates, asked of the window system
// itself: on X11 over `display`, the application's own connection (a Display*; Windows needs
// none); nothing where it cannot say (no X11 display: Wayland, or no application object).
std::optional<SDL_Point> pointerOnScreen(void* display);

// SDL_SetWindowFullscreen(window, flags), with the pointer left where it is on the screen. Once
// the window's size has changed, SDL puts the pointer back where it last saw it in the window: a
// move it had not yet been told of (one made while the window manager changed the window, say)
// is undone so, and where the window moved, the pointer lands elsewhere on the screen. On X11 the
// pointer is read as SDL reports the new size, just before that, and put back there; the display
// is held meanwhile, so that no move made between the two can be undone in turn.
int setFullscreenKeepingPointer(SDL_Window* window, Uint32 flags);

}  // namespace pelk
