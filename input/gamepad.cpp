/*
 * Turns game controllers into DirectInput key codes in two ways. handle() takes SDL events one by
 * one and returns the key just pressed, or 0, while addKeys() reads the current state of every
 * open controller into a keyboard snapshot. Both share the list of open controllers, which
 * handle() fills and empties from the added and removed events, so those must reach it before
 * addKeys() has anything to read.
 */
#include "input/gamepad.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/keycodes.h"

namespace pelk {
namespace {

std::uint8_t keyOfButton(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return DIK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return DIK_RIGHT;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return DIK_LCONTROL;
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_START:
      return DIK_ESCAPE;
    default:
      return 0;
  }
}

// Both comparisons are strict, so a stick exactly at the dead zone's edge still counts as centred
// and gives 0.
std::uint8_t keyOfStick(int x) {
  return x < -kStickDeadZone ? DIK_LEFT : x > kStickDeadZone ? DIK_RIGHT : 0;
}

}  // namespace

// Keys are only set, never cleared, so several controllers and an already filled snapshot add up;
// D-pad left with the stick to the right holds both arrows.
void addPadKeys(const PadState& pad, KeyState& keys) {
  const auto down = [&](std::uint8_t code, bool held) {
    if (held) keys[code] = 0x80;
  };
  down(DIK_LEFT, pad.dpadLeft);
  down(DIK_RIGHT, pad.dpadRight);
  down(DIK_LCONTROL, pad.leftShoulder || pad.rightShoulder);
  down(DIK_ESCAPE, pad.back || pad.start);
  if (const std::uint8_t stick = keyOfStick(pad.leftX)) keys[stick] = 0x80;
}

PadState padState(SDL_GameController* pad) {
  const auto held = [pad](SDL_GameControllerButton b) {
    return SDL_GameControllerGetButton(pad, b) != 0;
  };
  PadState s;
  s.dpadLeft = held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  s.dpadRight = held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  s.leftShoulder = held(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  s.rightShoulder = held(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  s.back = held(SDL_CONTROLLER_BUTTON_BACK);
  s.start = held(SDL_CONTROLLER_BUTTON_START);
  s.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  return s;
}

std::vector<SDL_GameController*>::iterator Gamepads::find(SDL_JoystickID id) {
  return std::find_if(pads_.begin(), pads_.end(), [id](SDL_GameController* p) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id;
  });
}

std::uint8_t Gamepads::handle(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERBUTTONDOWN) return keyOfButton(e.cbutton.button);
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return 0;
    auto it = std::find_if(sticks_.begin(), sticks_.end(),
                           [&](const auto& s) { return s.first == e.caxis.which; });
    if (it == sticks_.end()) it = sticks_.insert(sticks_.end(), {e.caxis.which, 0});
    const std::uint8_t key = keyOfStick(e.caxis.value);
    // Only a change of direction gives a key, since a held stick keeps sending motion events.
    // Moving left from the centre returns DIK_LEFT, further left returns 0, back to the centre
    // stores and returns 0, and the next move left returns DIK_LEFT again.
    return std::exchange(it->second, key) == key ? 0 : key;
  }
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    // `which` is a device index here. A controller already open (SDL reports the ones present
    // at start-up once more when asked) is not opened twice.
    if (find(SDL_JoystickGetDeviceInstanceID(e.cdevice.which)) != pads_.end()) return 0;
    if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) {
      pads_.push_back(p);
    } else {
      warn(std::string("controller: ") + SDL_GetError());
    }
  } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    // `which` is the instance id here.
    const auto gone = find(e.cdevice.which);
    if (gone != pads_.end()) {
      // Closed first, because erase() invalidates the iterator that holds the pointer.
      SDL_GameControllerClose(*gone);
      pads_.erase(gone);
    }
    std::erase_if(sticks_, [&](const auto& s) { return s.first == e.cdevice.which; });
  }
  return 0;
}

void Gamepads::addKeys(KeyState& keys) const {
  for (SDL_GameController* p : pads_) addPadKeys(padState(p), keys);
}

void Gamepads::closeAll() {
  for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
  // Emptying the list keeps addKeys() from reading closed controllers and makes a second call
  // harmless.
  pads_.clear();
  sticks_.clear();
}

}  // namespace pelk
