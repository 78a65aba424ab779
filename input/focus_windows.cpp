// The keyboard focus on Windows: the system's own window manager always gives it.
#include "input/focus.h"

namespace pelk {

bool takeFocusWithoutWindowManager(SDL_Window*) {
  return false;
}

}  // namespace pelk
