#pragma once
// The System of the page: SDL's emscripten backend for the game's canvas, the keyboard and the
// controllers (the desktop's own input code), the pointer as the page reports it, the browser's
// clock, and the ends of a game told to the page (web/page/launcher.js), which shows a fresh
// launcher or the page that says the game has ended.
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>

#include "input/keyboard.h"
#include "platform/picture.h"
#include "platform/system.h"

namespace pelk {

// The browser's monotonic clock (performance.now). The page's loop never sleeps: the browser
// calls it, and a PassClock decides when a pass is due.
class BrowserClock : public Clock {
 public:
  double now() override;
  void sleepUntil(double) override {}
};

// How a game ended, as the page is told.
enum class WebEnd {
  Relaunch,  // CLEAR, FAIL, MENU: a fresh launcher
  Quit,      // Escape, a failure: the page that says the game has ended
};

class WebSystem : public System {
 public:
  WebSystem();
  ~WebSystem() override;

  int DoEvents() override;
  std::unique_ptr<Window> createGameWindow(GameViewEvents& events) override;
  std::unique_ptr<FramePresenter> createPresenter(Window& window) override;
  bool keyboardAvailable() override { return sdlOk_; }
  bool keyboardState(KeyState& out) override;
  void ShowCursor(bool show) override;
  std::string exePath() override { return "/pelk"; }
  std::string dataFolder() override { return ""; }
  bool startProgram(const std::string& path) override;
  bool openUrl(const std::string& url) override;
  void messageBox(const std::string& text) override;
  void endProgram() override;
  Clock& clock() override { return clock_; }

  // The pointer over the page, in CSS pixels of the page, `pageW` x `pageH` (the game's frame
  // lies in its letterbox); queued for the next DoEvents.
  void pointer(bool press, int button, int buttons, int modifiers, int x, int y, int pageW,
               int pageH);
  // How the game ended, once it has.
  bool ended() const { return ended_; }
  WebEnd end() const { return relaunch_ ? WebEnd::Relaunch : WebEnd::Quit; }

 private:
  struct PointerEvent {
    bool press;
    int button, buttons, modifiers;
    FramePoint at;
  };

  BrowserClock clock_;
  bool sdlOk_ = false;
  Keyboard keyboard_;
  GameViewEvents* game_ = nullptr;
  Uint32 gameWindow_ = 0;
  std::deque<PointerEvent> pointer_;
  bool relaunch_ = false;
  bool ended_ = false;
};

}  // namespace pelk
