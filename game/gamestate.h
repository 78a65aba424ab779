#pragma once
// The game view's one state record. Created once per process, set up once by Form_Load and
// never reset: the next game is played by a new process.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "display/ddraw.h"
#include "platform/dinput.h"

namespace pelk {

// Counters.
constexpr double kCountGoal = 300;
constexpr double kTimeLimit = 300;
constexpr std::int32_t kEndDelay = 150;
// Cursor square.
constexpr std::int32_t kPulseLow = 100;
constexpr std::int32_t kPulseHigh = 255;
constexpr std::int32_t kPulseStep = 5;
constexpr std::int32_t kCursorSide = 10;
constexpr std::int32_t kCursorBlue = 200;

struct GameState {
  // Input.
  std::shared_ptr<DirectX7> inputdx;
  std::unique_ptr<DirectInput> di;
  std::unique_ptr<DirectInputDevice> keyboard;
  KeyState keystate{};
  std::array<std::string, 256> keynames{};
  std::string keyname;
  std::int16_t scanpos = 0;
  std::int32_t arrowhits = 0;
  std::int32_t lastarrowhits = 0;

  // Mouse and cursor square.
  std::int16_t mousex = 0;
  std::int16_t mousey = 0;
  std::int32_t pulse = 0;
  std::int32_t pulsefalling = 0;

  // Sprite.
  std::shared_ptr<DirectDrawSurface7> spritesurf;
  std::int32_t spritew = 0, spriteh = 0;
  std::int32_t spritex = 0, spritey = 0;
  std::int32_t targetx = 0, targety = 0;
  std::int32_t pose = 0;
  std::int32_t movestep = 0;
  RECT srcrect;

  // Background, side menu and overlays.
  std::shared_ptr<DirectDrawSurface7> backsurf;
  std::int32_t backw = 0, backh = 0;
  std::shared_ptr<DirectDrawSurface7> menusurf;
  std::int32_t menuw = 0, menuh = 0;
  std::int32_t menux = 0, menuy = 0;
  std::shared_ptr<DirectDrawSurface7> clearsurf;
  std::shared_ptr<DirectDrawSurface7> failsurf;
  std::int32_t overlayw = 0, overlayh = 0;

  // Counters.
  double pushcount = 0;
  double timecount = 0;
  double countspeed = 0;
  double timespeed = 0;
  std::int32_t endframes = 0;
};

}  // namespace pelk
