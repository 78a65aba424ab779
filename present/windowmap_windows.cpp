// Mapping and unmapping at once on Windows: nothing to do, as SDL waits for no window manager
// there.
#include "present/windowmap.h"

namespace pelk {

bool mapAtOnce(SDL_Window*) {
  return false;
}

bool unmapAtOnce(SDL_Window*) {
  return false;
}

}  // namespace pelk
