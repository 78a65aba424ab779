#include "keylatch.h"

namespace pelk {

void KeyLatch::keyDown(std::uint8_t code) {
  if (code != 0) down_[code] = 0x80;
}

void KeyLatch::apply(KeyState& snapshot) {
  for (std::size_t i = 0; i < snapshot.size(); ++i) snapshot[i] |= down_[i];
  clear();
}

void KeyLatch::clear() {
  down_.fill(0);
}

}  // namespace pelk
