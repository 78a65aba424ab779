#include "keyinput.h"

namespace pelk {

void KeyInput::keyDown(std::uint8_t code, bool repeat) {
  if (code == 0 || repeat) return;
  if (held_[code] < 255) ++held_[code];
  pressed_[code] = 0x80;
}

void KeyInput::keyUp(std::uint8_t code) {
  if (held_[code] > 0) --held_[code];
}

void KeyInput::tap(std::uint8_t code) {
  if (code != 0 && focused_) pressed_[code] = 0x80;
}

void KeyInput::setFocus(bool focused) {
  focused_ = focused;
  if (!focused) held_.fill(0);
}

void KeyInput::sample(KeyState& out, const KeyState& pads) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool held = focused_ && (held_[i] != 0 || pads[i] != 0);
    out[i] = held || pressed_[i] != 0 ? 0x80 : 0;
  }
  pressed_.fill(0);
}

}  // namespace pelk
