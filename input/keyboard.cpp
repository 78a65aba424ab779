#include "input/keyboard.h"

#include "input/scancodes.h"

namespace pelk {

void Keyboard::handle(const SDL_Event& e, Uint32 gameWindow) {
  input_.tap(pads_.handle(e));
  if (gameWindow == 0) return;
  switch (e.type) {
    case SDL_KEYDOWN:
      if (e.key.windowID == gameWindow) {
        input_.keyDown(dikFromScancode(e.key.keysym.scancode), e.key.repeat != 0);
      }
      break;
    case SDL_KEYUP:
      input_.keyUp(dikFromScancode(e.key.keysym.scancode));
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != gameWindow) break;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input_.setFocus(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.setFocus(false);
      break;
    default:
      break;
  }
}

void Keyboard::sample(KeyState& out) {
  KeyState pads{};
  pads_.addKeys(pads);
  input_.sample(out, pads);
}

}  // namespace pelk
