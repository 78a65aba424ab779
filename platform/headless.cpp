#include "headless.h"

namespace pelk {
namespace {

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

HeadlessSystem::HeadlessSystem() = default;

int HeadlessSystem::DoEvents() {
  ++doEventsCalls;
  if (onDoEvents) onDoEvents();
  while (!pointer.empty()) {
    const PointerEvent e = pointer.front();
    pointer.pop_front();
    if (gameEvents == nullptr) continue;
    if (e.press) {
      gameEvents->Form_MouseDown(e.button, e.shift, e.x, e.y);
    } else {
      gameEvents->Form_MouseMove(e.button, e.shift, e.x, e.y);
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

void HeadlessSystem::pressKeys(std::initializer_list<int> codes) {
  keys.fill(0);
  for (int c : codes) keys.at(static_cast<std::size_t>(c)) = 0x80;
}

}  // namespace pelk
