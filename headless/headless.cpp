#include "headless.h"

#include <SDL.h>

#include <cstring>

#include "platform/error.h"
#include "windowpresenter.h"

namespace pelk {
namespace {

HeadlessScreen screen;

// Keeps a copy of each frame in headlessScreen().
class MemoryPresenter : public FramePresenter {
 public:
  void present(const std::uint16_t* pixels, int pitch) override {
    // Reuse the last copy unless someone still holds it.
    if (!screen.last || screen.last.use_count() > 1) {
      SDL_Surface* s =
          SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 16, SDL_PIXELFORMAT_RGB565);
      if (s == nullptr) fail("Flip", SDL_GetError());
      screen.last = std::shared_ptr<SDL_Surface>(s, SDL_FreeSurface);
    }
    for (int y = 0; y < kScreenH; ++y) {
      std::memcpy(static_cast<char*>(screen.last->pixels) + y * screen.last->pitch,
                  reinterpret_cast<const char*>(pixels) + y * pitch, kScreenW * 2);
    }
    ++screen.presented;
    if (screen.onPresent) screen.onPresent();
  }
  bool followsRetrace() const override { return false; }
  void leaveFullScreen() override {}
};

// A desktop presenter on a real SDL window, with the screen's present hook.
class HookedPresenter : public FramePresenter {
 public:
  explicit HookedPresenter(std::unique_ptr<FramePresenter> inner) : inner_(std::move(inner)) {}
  void present(const std::uint16_t* pixels, int pitch) override {
    inner_->present(pixels, pitch);
    if (screen.onPresent) screen.onPresent();
  }
  bool followsRetrace() const override { return inner_->followsRetrace(); }
  void leaveFullScreen() override { inner_->leaveFullScreen(); }

 private:
  std::unique_ptr<FramePresenter> inner_;
};

class HeadlessWindow : public Window {
 public:
  explicit HeadlessWindow(HeadlessSystem& s) : s_(s) {}
  ~HeadlessWindow() override { Close(); }
  void Show() override {
    if (!open_) {
      open_ = true;
      ++s_.gameWindowsOpen;
    }
  }
  void Close() override {
    if (open_) {
      open_ = false;
      --s_.gameWindowsOpen;
    }
  }
  bool isOpen() const override { return open_; }
  SDL_Window* sdl() override { return nullptr; }

 private:
  HeadlessSystem& s_;
  bool open_ = false;
};

}  // namespace

HeadlessScreen& headlessScreen() {
  return screen;
}

void resetHeadlessScreen() {
  screen = HeadlessScreen{};
}

HeadlessSystem::HeadlessSystem() = default;

std::unique_ptr<FramePresenter> HeadlessSystem::createPresenter(Window& window) {
  if (screen.refuseDisplayMode) fail("SetDisplayMode: mode refused");
  SDL_Window* w = window.sdl();
  if (w == nullptr) return std::make_unique<MemoryPresenter>();
  return std::make_unique<HookedPresenter>(windowPresenter(w, cpuPresenter));
}

int HeadlessSystem::DoEvents() {
  ++doEventsCalls;
  while (!pointer.empty()) {
    const PointerEvent e = pointer.front();
    pointer.pop_front();
    if (gameEvents == nullptr) continue;
    if (e.close) {
      gameEvents->closeRequested();
    } else if (e.press) {
      gameEvents->pointerPressed(e.button, e.shift, e.x, e.y);
    } else {
      gameEvents->pointerMoved(e.button, e.shift, e.x, e.y);
    }
  }
  return otherWindows + gameWindowsOpen;
}

std::unique_ptr<Window> HeadlessSystem::createGameWindow(GameViewEvents& events) {
  gameEvents = &events;
  return std::make_unique<HeadlessWindow>(*this);
}

bool HeadlessSystem::keyboardState(KeyState& out) {
  if (keyboardFails) return false;
  out = keys;
  return true;
}

void HeadlessSystem::ShowCursor(bool show) {
  ++(show ? cursorShows : cursorHides);
}

bool HeadlessSystem::startProgram(const std::string& path) {
  if (startFails) return false;
  started.push_back(path);
  return true;
}

bool HeadlessSystem::openUrl(const std::string& url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
  urls.push_back(url);
  return true;
}

void HeadlessSystem::messageBox(const std::string& text) {
  messages.push_back(text);
}

void HeadlessSystem::endProgram() {
  runRestoreHook();
  ++ends;
}

void HeadlessSystem::pressKeys(const std::vector<int>& codes) {
  keys.fill(0);
  for (int c : codes) keys.at(static_cast<std::size_t>(c)) = 0x80;
}

}  // namespace pelk
