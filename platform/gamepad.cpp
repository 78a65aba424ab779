#include "gamepad.h"

#include <algorithm>
#include <cstdio>

namespace pelk {
namespace {

constexpr std::uint8_t kEscape = 1, kLeftCtrl = 29, kLeftArrow = 203, kRightArrow = 205;

std::uint8_t keyOfButton(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return kLeftArrow;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return kRightArrow;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return kLeftCtrl;
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_START:
      return kEscape;
    default:
      return 0;
  }
}

std::uint8_t keyOfStick(int x) {
  return x < -kStickDeadZone ? kLeftArrow : x > kStickDeadZone ? kRightArrow : 0;
}

}  // namespace

void addPadKeys(const PadState& pad, KeyState& keys) {
  const auto down = [&](std::uint8_t code, bool held) {
    if (held) keys[code] = 0x80;
  };
  down(kLeftArrow, pad.dpadLeft);
  down(kRightArrow, pad.dpadRight);
  down(kLeftCtrl, pad.leftShoulder || pad.rightShoulder);
  down(kEscape, pad.back || pad.start);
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
    return e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? keyOfStick(e.caxis.value) : 0;
  }
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    // `which` is a device index here. A controller already open (SDL reports the ones present
    // at start-up once more when asked) is not opened twice.
    if (find(SDL_JoystickGetDeviceInstanceID(e.cdevice.which)) != pads_.end()) return 0;
    if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) {
      pads_.push_back(p);
    } else {
      std::fprintf(stderr, "pelk: controller: %s\n", SDL_GetError());
    }
  } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    // `which` is the instance id here.
    const auto gone = find(e.cdevice.which);
    if (gone != pads_.end()) {
      SDL_GameControllerClose(*gone);
      pads_.erase(gone);
    }
  }
  return 0;
}

void Gamepads::addKeys(KeyState& keys) const {
  for (SDL_GameController* p : pads_) addPadKeys(padState(p), keys);
}

void Gamepads::closeAll() {
  for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
  pads_.clear();
}

}  // namespace pelk
