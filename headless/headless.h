#pragma once
// A System with no desktop behind it, for tests and the replay tool: scripted keyboard
// snapshots and pointer events, a fake clock, and a recorder for the services that would
// change the desktop (starting programs, message boxes, the end of the program).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

struct SDL_Surface;

namespace pelk {

// What the headless system's presenters have shown; for tests and tools.
struct HeadlessScreen {
  std::int64_t presented = 0;         // frames presented to memory since the last reset
  std::shared_ptr<SDL_Surface> last;  // copy of the last frame presented to memory, RGB565
  // Runs inside every present of the headless system (to memory or on an SDL window), before
  // the pacing wait: a test advances its fake clock here to stand for a present that blocks.
  std::function<void()> onPresent;
  // Makes the display's set-up fail, as on a display that cannot take 640 x 480 x 16.
  bool refuseDisplayMode = false;
};
HeadlessScreen& headlessScreen();
void resetHeadlessScreen();

// Events of a game window that no game view owns (a display test's window): they go nowhere.
class NoGameEvents : public GameViewEvents {
 public:
  void pointerMoved(int, int, float, float) override {}
  void pointerPressed(int, int, float, float) override {}
  void closeRequested() override {}
};

class FakeClock : public Clock {
 public:
  double now() override { return t_; }
  void sleepUntil(double t) override {
    if (t > t_) {
      slept_ += t - t_;
      t_ = t;
    }
  }
  void advance(double dt) { t_ += dt; }
  double slept() const { return slept_; }

 private:
  double t_ = 0;
  double slept_ = 0;
};

class HeadlessSystem : public System {
 public:
  struct PointerEvent {
    bool press;  // false: a move
    int button;
    int shift;
    float x, y;
    bool close = false;  // instead: the window asked to close
  };

  HeadlessSystem();

  int DoEvents() override;
  std::unique_ptr<Window> createGameWindow(GameViewEvents& events) override;
  // A window without SDL window presents to headlessScreen(); an SDL window gets the GPU
  // presenter, or the CPU one with `cpuPresenter`.
  std::unique_ptr<FramePresenter> createPresenter(Window& window) override;
  bool keyboardAvailable() override { return keyboardAvailable_; }
  bool keyboardState(KeyState& out) override;
  void ShowCursor(bool show) override;
  std::string exePath() override { return exeFolder_ + "/pelk"; }
  std::string dataFolder() override { return dataFolder_.empty() ? exeFolder_ : dataFolder_; }
  bool startProgram(const std::string& path) override;
  bool openUrl(const std::string& url) override;
  void messageBox(const std::string& text) override;
  void endProgram() override;
  Clock& clock() override { return clock_; }

  // Script.
  KeyState keys{};                   // the snapshot every keyboard read returns
  std::deque<PointerEvent> pointer;  // delivered, in order, at the next DoEvents (closes too)
  int otherWindows = 1;              // windows besides the game view (the launcher)
  bool keyboardAvailable_ = true;
  bool cpuPresenter = false;
  bool keyboardFails = false;
  bool startFails = false;
  std::string exeFolder_;
  std::string dataFolder_;
  FakeClock clock_;

  // Record.
  std::vector<std::string> started;
  std::vector<std::string> urls;
  std::vector<std::string> messages;
  int ends = 0;
  int cursorShows = 0;
  int cursorHides = 0;
  int doEventsCalls = 0;
  GameViewEvents* gameEvents = nullptr;
  int gameWindowsOpen = 0;

  void pressKeys(const std::vector<int>& codes);  // exactly these down, the rest up
};

}  // namespace pelk
