#pragma once
// The real desktop: Qt runs the launcher and the message boxes, SDL the game window, the
// keyboard and game controllers; one pump runs both on the program's one thread.
#include <memory>

#include "platform/system.h"

namespace pelk {

class DesktopSystem : public System {
 public:
  DesktopSystem();
  ~DesktopSystem() override;

  int DoEvents() override;
  std::unique_ptr<Window> createGameWindow(GameViewEvents& events) override;
  // The GPU presenter where a hardware renderer is to be had, the CPU one elsewhere (see
  // choosePresenter in present/presenter.h; PELK_PRESENTER=gpu or cpu forces one).
  std::unique_ptr<FramePresenter> createPresenter(Window& window) override;
  bool keyboardAvailable() override;
  bool keyboardState(KeyState& out) override;
  void ShowCursor(bool show) override;
  std::string exePath() override;
  std::string dataFolder() override;
  bool startProgram(const std::string& path) override;
  bool openUrl(const std::string& url) override;
  void messageBox(const std::string& text) override;
  void endProgram() override;
  Clock& clock() override;

 private:
  bool initSdl();
  struct Private;
  std::unique_ptr<Private> p_;
};

}  // namespace pelk
