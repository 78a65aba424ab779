#pragma once
// Windowed play: Alt+Enter takes the game window out of desktop full screen into a resizable
// window and back. The frame keeps its aspect with black borders in either (platform/picture.h),
// and the system pointer, hidden during play, shows again over those borders.
//
// With several monitors the game goes where the player put the launcher: its window opens full
// screen on the monitor that holds most of the launcher, Alt+Enter keeps it on the monitor it is
// on, and the launcher of the next game opens on the monitor the game was on.
#include <SDL.h>

#include <vector>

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

// Which of `displays` (rectangles in the same pixels as `r`) holds the most of `r`: its index,
// the first of equals; -1 where `r` overlaps none of them.
int displayHoldingMost(const SDL_Rect& r, const std::vector<SDL_Rect>& displays);

// The SDL display the game window opens on: the one that holds most of the launcher (the
// program's visible Qt window), or where the window system does not tell clients where their
// windows are (Wayland), the one the launcher is on. 0 when there is no launcher or SDL has one
// display.
int launcherDisplay();

// `r`, a window's rectangle in Qt's coordinates on a screen whose top-left corner is `corner`
// with `ratio` device pixels to Qt's pixel, in the window system's pixels (SDL's): Qt keeps a
// screen's corner where the window system has it and scales the distances from it.
SDL_Rect devicePixels(const SDL_Rect& r, SDL_Point corner, double ratio);

// Names the screen `window` is on now in PELK_LAUNCHER_SCREEN (its QScreen::name), for the
// program started next: the launcher of the next game opens there (launcher/opener.cpp reads
// it). Nothing when no Qt screen shows that display.
void passScreenToNextLauncher(SDL_Window* window);

}  // namespace pelk
