#pragma once
// Windowed play: Alt+Enter takes the game window out of desktop full screen into a resizable
// window and back. The frame keeps its aspect with black borders in either (platform/picture.h),
// and the system pointer, hidden during play, shows again over those borders.
#include <SDL.h>

namespace pelk {

// The game window's first size out of full screen on a screen of screenW x screenH pixels: the
// largest whole multiple of 640 x 480 that fits in 90 % of the screen both ways, and never less
// than 640 x 480.
SDL_Point windowedSize(int screenW, int screenH);

// A key press that toggles between full screen and a window: Enter (or the keypad's) with an
// Alt key held and no Ctrl, Shift or GUI key; not a key repeat.
bool isWindowToggle(const SDL_KeyboardEvent& key);

// Puts `window` in a bordered resizable window of windowedSize() centred on its screen
// (`windowed`), or back in desktop full screen, leaving the pointer where it is on the screen.
// False, with SDL's error, when SDL refuses.
bool setWindowed(SDL_Window* window, bool windowed);

}  // namespace pelk
