#pragma once
// The keyboard and the game controllers as the game reads them. The event pump hands every SDL
// event here; a key event is translated to its DirectInput key code here, once, and the focus
// changes of the game window are followed here, so that a sample needs nothing but what the
// events said (see platform/keyinput.h for the rules of a sample).
#include <SDL.h>

#include "input/gamepad.h"
#include "platform/keyinput.h"

namespace pelk {

class Keyboard {
 public:
  // One event from the pump; `gameWindow` is the game window's SDL id (0 while there is none).
  void handle(const SDL_Event& e, Uint32 gameWindow);
  // The keys held on the keyboard and the controllers, and every press since the last sample.
  void sample(KeyState& out);
  // Closes the controllers; must run before SDL_Quit.
  void closeControllers() { pads_.closeAll(); }
  std::size_t controllers() const { return pads_.count(); }
  // The game window holds the keyboard focus, as its last focus event said.
  bool focused() const { return input_.focused(); }

 private:
  KeyInput input_;
  Gamepads pads_;
};

}  // namespace pelk
