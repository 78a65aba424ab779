#pragma once
// The keyboard as the game samples it once a pass. The desktop's event pump feeds it each key
// event, already translated to a DirectInput key code, and each change of the game window's
// keyboard focus; the keyboard device reads it.
//
// A key pressed and released between two samples would never be seen, so every real press is
// also latched: the next sample reads it as down once, even if it is up again by then. Only
// real presses are latched: a window system's auto-repeat of a key already down is not a press
// (else a key released just after a repeat would read as down for one more pass), and a
// controller's stick is pressed only when it newly crosses its dead zone.
#include <array>
#include <cstdint>

#include "system.h"

namespace pelk {

class KeyInput {
 public:
  // A key went down; `repeat` marks the auto-repeat of a key already down. Code 0 is ignored.
  void keyDown(std::uint8_t code, bool repeat);
  void keyUp(std::uint8_t code);
  // A controller's key newly pressed (a button, the stick newly past its dead zone): latched
  // only, as the controllers' held keys come with each sample. Ignored without the focus.
  void tap(std::uint8_t code);
  // The game window gained or lost the keyboard focus. Without it every held key reads up, so
  // that no key sticks; presses made while it had the focus are still read once.
  void setFocus(bool focused);
  bool focused() const { return focused_; }
  // Fills `out` with the keys held (none without the focus), the controllers' held keys in
  // `pads` (ignored without the focus) and every press since the last sample, then forgets
  // those presses.
  void sample(KeyState& out, const KeyState& pads);

 private:
  std::array<std::uint8_t, 256> held_{};  // how many physical keys hold each code down
  KeyState pressed_{};                    // presses since the last sample
  bool focused_ = false;
};

}  // namespace pelk
