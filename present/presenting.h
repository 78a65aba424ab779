#pragma once
// What every presenter does to its window, and the window surface's pixel format as the scaler
// takes it.
#include <SDL.h>

#include "platform/scaler.h"

namespace pelk {

// An SDL surface's pixel format as the scaler takes it.
PixelLayout layoutOf(const SDL_PixelFormat& format);

namespace presenting {
// Takes the window with this id (0: none) out of full screen and off the screen, if it still
// exists.
void leaveFullScreenOf(Uint32 windowId);
// Brings the window up with the first frame, so that what shows first is that frame: called
// before the first frame goes to the window (and `first` is then cleared), it maps the window;
// true when SDL is still to be told, by shownWithFirstFrame once the frame is on the window.
bool mapForFirstFrame(SDL_Window* w, bool& first);
void shownWithFirstFrame(SDL_Window* w);
}  // namespace presenting

}  // namespace pelk
