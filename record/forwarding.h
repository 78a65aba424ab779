#pragma once
// A System that hands every call on to another one: the base of the recorder and the player,
// which stand between the game and the desktop and change only what they are for.
#include <memory>
#include <string>

#include "platform/system.h"

namespace pelk {

class ForwardingSystem : public System {
 public:
  explicit ForwardingSystem(System& inner) : inner_(inner) {}

  int DoEvents() override { return inner_.DoEvents(); }
  std::unique_ptr<Window> createGameWindow(GameViewEvents& events) override {
    return inner_.createGameWindow(events);
  }
  std::unique_ptr<FramePresenter> createPresenter(Window& window) override {
    return inner_.createPresenter(window);
  }
  bool keyboardAvailable() override { return inner_.keyboardAvailable(); }
  bool keyboardState(KeyState& out) override { return inner_.keyboardState(out); }
  void ShowCursor(bool show) override { inner_.ShowCursor(show); }
  std::string exePath() override { return inner_.exePath(); }
  std::string dataFolder() override { return inner_.dataFolder(); }
  bool startProgram(const std::string& path) override { return inner_.startProgram(path); }
  bool openUrl(const std::string& url) override { return inner_.openUrl(url); }
  void messageBox(const std::string& text) override { inner_.messageBox(text); }
  // The display sets its restore hook on this System (it is sys()): it runs here, before the
  // inner system ends the program.
  void endProgram() override {
    runRestoreHook();
    inner_.endProgram();
  }
  Clock& clock() override { return inner_.clock(); }

 protected:
  System& inner() { return inner_; }

 private:
  System& inner_;
};

// Game window events handed on to the game view, for a decorator to look at or hold back.
class ForwardingEvents : public GameViewEvents {
 public:
  explicit ForwardingEvents(GameViewEvents& game) : game_(game) {}
  void pointerMoved(int buttons, int modifiers, float x, float y) override {
    game_.pointerMoved(buttons, modifiers, x, y);
  }
  void pointerPressed(int button, int modifiers, float x, float y) override {
    game_.pointerPressed(button, modifiers, x, y);
  }
  void closeRequested() override { game_.closeRequested(); }

 protected:
  GameViewEvents& game() { return game_; }

 private:
  GameViewEvents& game_;
};

// A presenter handed on to another one.
class ForwardingPresenter : public FramePresenter {
 public:
  explicit ForwardingPresenter(std::unique_ptr<FramePresenter> inner) : inner_(std::move(inner)) {}
  void present(const std::uint16_t* pixels, int pitch) override { inner_->present(pixels, pitch); }
  bool followsRetrace() const override { return inner_->followsRetrace(); }
  void leaveFullScreen() override { inner_->leaveFullScreen(); }

 private:
  std::unique_ptr<FramePresenter> inner_;
};

}  // namespace pelk
