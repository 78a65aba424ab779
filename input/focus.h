#pragma once
// The game window's keyboard focus where no window manager gives it.
#include <SDL.h>

namespace pelk {

// Where no window manager runs on the display of `window` (it was killed mid-game, or there
// never was one), gives the window the keyboard focus if it is on the screen. Does nothing where
// a manager runs, and on window systems whose windows always have one (a Wayland compositor).
// True when it took the focus.
bool takeFocusWithoutWindowManager(SDL_Window* window);

}  // namespace pelk
