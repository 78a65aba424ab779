#pragma once
// Keeps a quick tap visible. The keyboard is sampled once per pass, so a key pressed and
// released between two samples would never be seen; the event pump records every key that
// went down, and the next sample reads those keys as down, even if they are up again by then.
#include <cstdint>

#include "system.h"

namespace pelk {

class KeyLatch {
 public:
  // A key-down seen by the event pump, as a DirectInput key code (0: no key; ignored).
  void keyDown(std::uint8_t code);
  // ORs every key that went down since the last sample into `snapshot`, then forgets them.
  void apply(KeyState& snapshot);
  // Forgets every recorded key-down (the game window lost the keyboard focus).
  void clear();

 private:
  KeyState down_{};
};

}  // namespace pelk
