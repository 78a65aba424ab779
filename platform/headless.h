#pragma once
// A System with no desktop behind it, for tests and the replay tool: scripted keyboard
// snapshots and pointer events, a fake clock, and a recorder for the services that would
// change the desktop (starting programs, message boxes, the end of the program).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "system.h"

namespace pelk {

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
  };

  HeadlessSystem();

  int DoEvents() override;
  std::unique_ptr<Window> createGameWindow(GameViewEvents& events) override;
  bool keyboardAvailable() override { return keyboardAvailable_; }
  bool keyboardState(KeyState& out) override;
  void ShowCursor(bool show) override;
  std::string exePath() override { return exeFolder_ + "/pelk"; }
  std::string exeFolder() override { return exeFolder_; }
  std::string dataFolder() override { return dataFolder_.empty() ? exeFolder_ : dataFolder_; }
  bool startProgram(const std::string& path) override;
  bool openUrl(const std::string& url) override;
  void messageBox(const std::string& text) override;
  void endProgram() override;
  Clock& clock() override { return clock_; }

  // Script.
  KeyState keys{};                   // the snapshot every keyboard read returns
  std::deque<PointerEvent> pointer;  // delivered, in order, at the next DoEvents
  int otherWindows = 1;              // windows besides the game view (the launcher)
  std::function<void()> onDoEvents;  // extra work of the pump (a test's Qt events)
  bool keyboardAvailable_ = true;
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

  void pressKeys(std::initializer_list<int> codes);  // exactly these down, the rest up
};

}  // namespace pelk
