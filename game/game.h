#pragma once
// The game view `game`: the full-screen window that plays the whole game inside its load
// handler, one frame per pass of its frame loop.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gamestate.h"
#include "platform/system.h"

namespace pelk {

// The start-up message when the keyboard cannot be had.
inline constexpr std::string_view kInputInitFailed =
    "다이렉트 인풋의 초기화에 실패했습니다., 다이렉트 X가 제대로 설치되어있는지 확인해 주십시오.";

class GameView : public GameViewEvents, public GameViewHandle {
 public:
  explicit GameView(LauncherView& opener);
  ~GameView() override;

  // First call opens the window and runs Form_Load, i.e. the whole game; later calls only show
  // the window.
  void Show() override;

  // One turn of the frame loop: the yield, then one pass. False where the loop ends (no window
  // of the program is open any more).
  bool step();
  // Show's first call without the frame loop, for a caller that runs the passes itself with
  // step() (the headless runner): opens the window and runs Form_Load's start-up.
  void start() {
    if (loaded_) return;
    openWindow();
    startUp();
  }

  // Handlers of the window.
  void Form_Load();
  void Form_MouseMove(int button, int shift, float x, float y);
  void Form_MouseDown(int button, int shift, float x, float y);
  void Form_Unload();

  // The game window's events, to the handlers above.
  void pointerMoved(int buttons, int modifiers, float x, float y) override {
    Form_MouseMove(buttons, modifiers, x, y);
  }
  void pointerPressed(int button, int modifiers, float x, float y) override {
    Form_MouseDown(button, modifiers, x, y);
  }
  void closeRequested() override;

  // One keyboard scan: reads the snapshot, sets pose, glide step, push-ups.
  void enterkey();
  // The DirectInput name of a key code (0 to 255), "" for a code without one.
  std::string KeyNames(std::int16_t code);
  // Composes one frame on the back buffer; runs relaunch once the end delay is over.
  void displayscreen();
  void dbox(std::int32_t x, std::int32_t y, std::int32_t tx, std::int32_t ty, std::string_view key);
  // Releases the display, closes the game view, starts a new copy of the program and ends.
  [[noreturn]] void relaunch();

  GameState st;
  std::int32_t quit = 0;

 private:
  void openWindow();
  // Form_Load's steps, in order.
  void startUp();
  void openKeyboard();
  bool openDisplay();
  void readSettings();
  void loadPictures(bool displayOk);

  // The frame loop: step() until no window of the program is open.
  void frameLoop();
  bool yield();
  void onePass();
  void composeFrame();
  void timeStep();
  void pulseStep();
  // Releases what the display holds, tells the player why, and ends the program.
  [[noreturn]] void failAndEnd(const std::string& message);

  LauncherView& opener_;
  std::unique_ptr<Window> window_;
  bool loaded_ = false;
};

}  // namespace pelk
