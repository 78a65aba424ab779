#pragma once
// Putting the game window on the screen and taking it off at once. SDL, told to show a window
// in full screen or to take one out of it, waits up to 100 ms for the window manager to move and
// resize it; the game window is made where and as large as it is in full screen, so nothing
// moves and the whole wait passes. Mapped or unmapped here first, the window is already where it
// should be when SDL is told, and SDL's wait comes after what the player sees.
#include <SDL.h>

namespace pelk {

// Maps `window` and returns once the window system has mapped it; SDL still sees it hidden until
// it is shown through SDL. False, doing nothing, where the window system's windows are not
// mapped so (only X11's are).
bool mapAtOnce(SDL_Window* window);

// Takes `window` off the screen, if it is on it, and returns once it is off; SDL still sees it
// shown until it is hidden through SDL. False, doing nothing, where the window system's windows
// are not unmapped so.
bool unmapAtOnce(SDL_Window* window);

}  // namespace pelk
