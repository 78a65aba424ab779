#include "gamepad.h"

#include <algorithm>
#include <cstdio>

namespace pelk {
namespace {

constexpr std::size_t kEscape = 1, kLeftCtrl = 29, kLeftArrow = 203, kRightArrow = 205;

}  // namespace

void addPadKeys(const PadState& pad, KeyState& keys) {
  const int x = pad.leftX;
  const auto down = [&](std::size_t code, bool held) {
    if (held) keys[code] = 0x80;
  };
  down(kLeftArrow, pad.dpadLeft || x < -kStickDeadZone);
  down(kRightArrow, pad.dpadRight || x > kStickDeadZone);
  down(kLeftCtrl, pad.leftShoulder || pad.rightShoulder);
  down(kEscape, pad.back || pad.start);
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

void Gamepads::handle(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    // `which` is a device index here. A controller already open (SDL reports the ones present
    // at start-up once more when asked) is not opened twice.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
    const bool open = std::any_of(pads_.begin(), pads_.end(), [id](SDL_GameController* p) {
      return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id;
    });
    if (open) return;
    if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) {
      pads_.push_back(p);
    } else {
      std::fprintf(stderr, "pelk: controller: %s\n", SDL_GetError());
    }
  } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    // `which` is the instance id here.
    const auto gone = std::find_if(pads_.begin(), pads_.end(), [&](SDL_GameController* p) {
      return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == e.cdevice.which;
    });
    if (gone != pads_.end()) {
      SDL_GameControllerClose(*gone);
      pads_.erase(gone);
    }
  }
}

void Gamepads::addKeys(KeyState& keys) const {
  for (SDL_GameController* p : pads_) addPadKeys(padState(p), keys);
}

void Gamepads::closeAll() {
  for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
  pads_.clear();
}

}  // namespace pelk
