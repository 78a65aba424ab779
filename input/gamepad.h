#pragma once
// Game controllers as keys of the key snapshot: the D-pad or the left stick pushed right or left
// read as the Right or Left arrow, either shoulder button as Left Ctrl, Back or Start as Escape.
// Any controller SDL knows, plugged in before or during play.
#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/system.h"

namespace pelk {

// What the game reads of one controller.
struct PadState {
  bool dpadLeft = false;
  bool dpadRight = false;
  bool leftShoulder = false;
  bool rightShoulder = false;
  bool back = false;
  bool start = false;
  std::int16_t leftX = 0;  // the left stick's axis, -32768 (left) to 32767 (right)
};

// The left stick counts as pushed only beyond this distance from its centre; closer, it is
// resting (a worn stick never rests exactly at 0).
inline constexpr int kStickDeadZone = 8000;

// Marks the keys that `pad` holds down in `keys` (0x80) and leaves the other bytes as they are,
// so that a key held on the keyboard and on a controller at once is one key down.
void addPadKeys(const PadState& pad, KeyState& keys);

// The controller's state as the game reads it.
PadState padState(SDL_GameController* pad);

// The open controllers. Needs SDL's game-controller subsystem.
class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads() { closeAll(); }
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Opens a controller on SDL_CONTROLLERDEVICEADDED, closes it on SDL_CONTROLLERDEVICEREMOVED.
  // Returns the key that the event presses (a button going down, the left stick newly pushed
  // past the dead zone, or across from one side to the other), for the latch that keeps a tap
  // shorter than a pass; 0 for any other event, a stick that only wobbles beyond the dead zone
  // included.
  std::uint8_t handle(const SDL_Event& e);
  // Marks in `keys` what every open controller holds down.
  void addKeys(KeyState& keys) const;
  // Closes every controller; must run before SDL_Quit.
  void closeAll();
  std::size_t count() const { return pads_.size(); }

 private:
  // The open controller with this joystick instance id, or pads_.end().
  std::vector<SDL_GameController*>::iterator find(SDL_JoystickID id);

  std::vector<SDL_GameController*> pads_;
  // The key each controller's stick last pressed (0: resting), by joystick instance id.
  std::vector<std::pair<SDL_JoystickID, std::uint8_t>> sticks_;
};

}  // namespace pelk
