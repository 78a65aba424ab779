#pragma once
// Inside the headless system: what presents on a real SDL window (a display test's window),
// where the system has one (windowpresenter_*.cpp).
#include <memory>

#include "platform/system.h"

namespace pelk {

// The desktop's GPU presenter on `window`, or its CPU presenter with `cpu`. Throws
// PlatformError where it cannot be made.
std::unique_ptr<FramePresenter> windowPresenter(SDL_Window* window, bool cpu);

}  // namespace pelk
