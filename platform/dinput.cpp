#include "dinput.h"

namespace pelk {

void DirectInputDevice::SetCommonDataFormat(std::int32_t format) {
  if (format != DIFORMAT_KEYBOARD) throw PlatformError("unsupported data format");
  formatSet_ = true;
}

void DirectInputDevice::SetCooperativeLevel(Window& /*window*/, std::int32_t flags) {
  // Background, non-exclusive is the only level we offer: the keyboard is sampled whatever
  // window is active and other programs keep their access to it.
  if (flags != (DISCL_BACKGROUND | DISCL_NONEXCLUSIVE)) {
    throw PlatformError("unsupported cooperative level");
  }
}

void DirectInputDevice::Acquire() {
  if (!formatSet_) throw PlatformError("data format not set");
  acquired_ = true;
}

void DirectInputDevice::GetDeviceStateKeyboard(KeyState& state) {
  if (!acquired_) throw PlatformError("keyboard not acquired");
  if (!sys().keyboardState(state)) throw PlatformError("keyboard state unavailable");
}

std::unique_ptr<DirectInputDevice> DirectInput::CreateDevice(std::string_view guid) {
  if (guid != "GUID_SysKeyboard") throw PlatformError("unknown device");
  return std::make_unique<DirectInputDevice>();
}

std::unique_ptr<DirectInput> DirectInputCreate() {
  if (!sys().keyboardAvailable()) return nullptr;
  return std::make_unique<DirectInput>();
}

}  // namespace pelk
