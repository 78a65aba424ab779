#include "websystem.h"

#include <emscripten.h>

#include <vector>

#include "framerows.h"
#include "platform/error.h"
#include "platform/scaler.h"

// web/canvas.js
extern "C" int pelk_canvas_state();
extern "C" void pelk_show_rows(const void* pixels, int w, int h, int first, int end);

namespace pelk {
namespace {

// The game's canvas: SDL's window on it is the frame's own size, and the page scales the canvas
// into the letterbox (web/page/launcher.js), so that the browser's compositor does the scaling.
class CanvasWindow : public Window {
 public:
  explicit CanvasWindow(SDL_Window* w) : w_(w) {}
  ~CanvasWindow() override { Close(); }
  void Show() override {
    if (w_ != nullptr) SDL_ShowWindow(w_);
  }
  void Close() override {
    if (w_ != nullptr) SDL_DestroyWindow(w_);
    w_ = nullptr;
  }
  bool isOpen() const override { return w_ != nullptr; }
  SDL_Window* sdl() override { return w_; }

 private:
  SDL_Window* w_;
};

// Each frame converted to the canvas's own pixel format (RGBA bytes, opaque) in memory of the
// program's, which the canvas then takes as it is: no copy on the way, no pass over the pixels
// in JavaScript. Only the rows that changed since the last frame are converted and given to the
// canvas, which keeps the rest (FrameRows); a frame like the last one costs the page nothing.
class CanvasPresenter : public FramePresenter {
 public:
  CanvasPresenter() : rgba_(static_cast<std::size_t>(kScreenW) * kScreenH) {
    if (!scaler_.setTarget(kScreenW, kScreenH, {4, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u})) {
      fail("SetDisplayMode: no RGBA canvas");
    }
  }

  void present(const std::uint16_t* pixels, int pitch) override {
    const int canvas = pelk_canvas_state();
    if (canvas == 0) fail("Flip: the canvas has no 2D context");
    if (canvas == 2) rows_.forget();
    for (const RowSpan& span : rows_.changed(pixels, pitch)) {
      scaler_.scale(pixels, pitch, rgba_.data(), kScreenW * 4, span.first, span.end);
      pelk_show_rows(rgba_.data(), kScreenW, kScreenH, span.first, span.end);
    }
  }
  bool followsRetrace() const override { return false; }
  void leaveFullScreen() override {}

 private:
  FrameScaler scaler_;
  FrameRows rows_;
  std::vector<std::uint32_t> rgba_;
};

}  // namespace

double BrowserClock::now() {
  return emscripten_get_now() / 1000.0;
}

WebSystem::WebSystem() {
  sdlOk_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0;
}

WebSystem::~WebSystem() {
  keyboard_.closeControllers();
  if (sdlOk_) SDL_Quit();
}

int WebSystem::DoEvents() {
  SDL_Event e;
  while (sdlOk_ && SDL_PollEvent(&e) != 0) keyboard_.handle(e, gameWindow_);
  while (!pointer_.empty() && game_ != nullptr && !ended_) {
    const PointerEvent p = pointer_.front();
    pointer_.pop_front();
    const auto x = static_cast<float>(p.at.x), y = static_cast<float>(p.at.y);
    if (p.press) {
      game_->pointerPressed(p.button, p.modifiers, x, y);
    } else {
      game_->pointerMoved(p.buttons, p.modifiers, x, y);
    }
  }
  return gameWindow_ != 0 && SDL_GetWindowFromID(gameWindow_) != nullptr ? 1 : 0;
}

std::unique_ptr<Window> WebSystem::createGameWindow(GameViewEvents& events) {
  if (!sdlOk_) return nullptr;
  SDL_Window* w = SDL_CreateWindow("pelk", 0, 0, kScreenW, kScreenH, SDL_WINDOW_SHOWN);
  if (w == nullptr) return nullptr;
  game_ = &events;
  gameWindow_ = SDL_GetWindowID(w);
  return std::make_unique<CanvasWindow>(w);
}

std::unique_ptr<FramePresenter> WebSystem::createPresenter(Window& window) {
  if (window.sdl() == nullptr) fail("SetDisplayMode: no canvas");
  return std::make_unique<CanvasPresenter>();
}

bool WebSystem::keyboardState(KeyState& out) {
  keyboard_.sample(out);
  return true;
}

void WebSystem::ShowCursor(bool show) {
  EM_ASM({ document.getElementById('canvas').style.cursor = $0 ? 'default' : 'none'; }, show);
}

bool WebSystem::startProgram(const std::string&) {
  relaunch_ = true;
  return true;
}

bool WebSystem::openUrl(const std::string& url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
  // With "noopener" the browser tells nothing of the new tab: it is taken as opened.
  EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
  return true;
}

void WebSystem::messageBox(const std::string& text) {
  EM_ASM({ window.alert(UTF8ToString($0)); }, text.c_str());
}

void WebSystem::endProgram() {
  runRestoreHook();
  ended_ = true;
}

void WebSystem::pointer(bool press, int button, int buttons, int modifiers, int x, int y, int pageW,
                        int pageH) {
  pointer_.push_back({press, button, buttons, modifiers, letterbox(pageW, pageH).frameAt(x, y)});
}

}  // namespace pelk
