// The page's program: the game's core on the page's canvas. The launcher is the page itself
// (web/page/); it calls the functions exported here.
#include <emscripten.h>

#include <memory>
#include <string>

#include "game/game.h"
#include "passclock.h"
#include "platform/picture.h"
#include "platform/setting.h"
#include "websystem.h"

namespace pelk {
namespace {

// The launcher's two settings as the page read them.
class PageLauncher : public LauncherView {
 public:
  PageLauncher(std::string t1, std::string t2, std::string point)
      : t1_(std::move(t1)), t2_(std::move(t2)), point_(std::move(point)) {}
  std::string Text1() const override { return t1_; }
  std::string Text2() const override { return t2_; }
  std::string decimalPoint() const override { return point_; }
  void Show() override {}  // the page shows a fresh launcher once the game has ended

 private:
  std::string t1_, t2_, point_;
};

struct Running {
  WebSystem system;
  std::unique_ptr<PageLauncher> launcher;
  std::unique_ptr<GameView> game;
  PassClock passes;
  std::int64_t passCount = 0;
};

Running* running = nullptr;

// Tells the page how the game ended (web/page/launcher.js).
void tellEnd() {
  emscripten_cancel_main_loop();
  const bool relaunch = running->system.end() == WebEnd::Relaunch;
  EM_ASM({ pelkGameEnded($0 ? 'relaunch' : 'quit'); }, relaunch);
}

void tick() {
  if (!running->passes.due(running->system.clock().now())) return;
  try {
    ++running->passCount;
    if (!running->game->step() || running->system.ended()) tellEnd();
  } catch (const ProgramEnd&) {
    tellEnd();
  }
}

}  // namespace
}  // namespace pelk

extern "C" {

// 1 where the launcher's setting `text` is a number the game takes (decimal separator `point`
// besides the point), 0 otherwise.
EMSCRIPTEN_KEEPALIVE int pelk_setting_ok(const char* text, const char* point) {
  return pelk::parseSetting(text, point).has_value() ? 1 : 0;
}

// The frame's rectangle on a page of w x h CSS pixels, as x, y, w, h at `out`.
EMSCRIPTEN_KEEPALIVE void pelk_letterbox(int w, int h, int* out) {
  const pelk::Letterbox box = pelk::letterbox(w, h);
  out[0] = box.x;
  out[1] = box.y;
  out[2] = box.w;
  out[3] = box.h;
}

// Opens the game with the launcher's settings; it then runs from the browser's frame loop.
EMSCRIPTEN_KEEPALIVE void pelk_start(const char* text1, const char* text2, const char* point) {
  using namespace pelk;
  if (running != nullptr) return;
  running = new Running;
  setSystem(&running->system);
  running->launcher = std::make_unique<PageLauncher>(text1, text2, point);
  running->game = std::make_unique<GameView>(*running->launcher);
  try {
    running->game->start();
  } catch (const ProgramEnd&) {
    tellEnd();
    return;
  }
  if (running->system.ended()) {
    tellEnd();
    return;
  }
  emscripten_set_main_loop(tick, 0, false);
}

// The pointer over the page: a move, or a press of `button` (1 left, 2 right, 4 middle);
// `buttons` held, `modifiers` Shift 1, Ctrl 2, Alt 4; (x, y) on a page of w x h CSS pixels.
EMSCRIPTEN_KEEPALIVE void pelk_pointer(int press, int button, int buttons, int modifiers, int x,
                                       int y, int w, int h) {
  if (pelk::running != nullptr) {
    pelk::running->system.pointer(press != 0, button, buttons, modifiers, x, y, w, h);
  }
}

// Passes run since the game opened (the page's benchmark reads it).
EMSCRIPTEN_KEEPALIVE double pelk_passes() {
  return pelk::running == nullptr ? 0 : static_cast<double>(pelk::running->passCount);
}

}  // extern "C"

int main() {
  return 0;
}
