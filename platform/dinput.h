#pragma once
// Our stand-in for the DirectInput keyboard: a device that, once acquired, fills 256 bytes
// indexed by DirectInput key code from the system's keyboard (sys().keyboardState).
#include <cstdint>
#include <memory>
#include <string_view>

#include "error.h"
#include "system.h"

namespace pelk {

constexpr std::int32_t DIFORMAT_KEYBOARD = 1;
constexpr std::int32_t DISCL_NONEXCLUSIVE = 2;
constexpr std::int32_t DISCL_BACKGROUND = 8;

class DirectInputDevice {
 public:
  void SetCommonDataFormat(std::int32_t format);
  void SetCooperativeLevel(Window& window, std::int32_t flags);
  void Acquire();
  // Fills `state` with a sample of every key; throws PlatformError if the device is not
  // acquired or the sample fails.
  void GetDeviceStateKeyboard(KeyState& state);

 private:
  bool formatSet_ = false;
  bool acquired_ = false;
};

class DirectInput {
 public:
  // Only "GUID_SysKeyboard" exists; anything else throws PlatformError.
  std::unique_ptr<DirectInputDevice> CreateDevice(std::string_view guid);
};

// nullptr when the system has no keyboard to offer (no video or event subsystem).
std::unique_ptr<DirectInput> DirectInputCreate();

}  // namespace pelk
