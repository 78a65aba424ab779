#pragma once
// Headless games with the recorder between the game and the system: what the recorder wrote,
// the states the runner saw, and the desktop's side as a stand-in that can end the program from
// outside (a signal read by an event loop, a lost display) at a chosen point.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "headless/runner.h"
#include "record/passstate.h"
#include "record/recorder.h"

namespace pelk {

class MemorySink : public RecordingSink {
 public:
  void write(const std::string& text) override { written += text; }
  bool commit(std::string& /*error*/) override {
    ++commits;
    return true;
  }
  void discard() override {
    ++discards;
    written.clear();
  }
  std::string name() const override { return "memory"; }

  std::string written;
  int commits = 0;
  int discards = 0;
};

// The desktop as the recorder sees it. `outside(where)` runs in every yield ("yield", before
// the events), present ("present", after it) and message box ("box") of the game.
class Desk : public ForwardingSystem {
 public:
  using ForwardingSystem::ForwardingSystem;
  std::function<void(const char* where)> outside;

  int DoEvents() override {
    if (outside) outside("yield");
    return ForwardingSystem::DoEvents();
  }
  std::unique_ptr<FramePresenter> createPresenter(Window& window) override {
    class Presenter : public ForwardingPresenter {
     public:
      Presenter(Desk& desk, std::unique_ptr<FramePresenter> inner)
          : ForwardingPresenter(std::move(inner)), desk_(desk) {}
      void present(const std::uint16_t* pixels, int pitch) override {
        ForwardingPresenter::present(pixels, pitch);
        if (desk_.outside) desk_.outside("present");
      }

     private:
      Desk& desk_;
    };
    return std::make_unique<Presenter>(*this, ForwardingSystem::createPresenter(window));
  }
  void messageBox(const std::string& text) override {
    if (outside) outside("box");
    ForwardingSystem::messageBox(text);
  }
};

struct RecordedGame {
  explicit RecordedGame(std::int64_t longest = kLongestRecording) : recorder{desk, sink, longest} {
    setSystem(&recorder);
    recorder.watch(runner.game.st);
    runner.onPassEnd = [this] { states.push_back(passState(runner.game.st, runner.passes())); };
  }
  ~RecordedGame() { setSystem(&runner.system); }
  RecordedGame(const RecordedGame&) = delete;
  RecordedGame& operator=(const RecordedGame&) = delete;

  HeadlessRunner runner{PELK_SOURCE_DIR};
  Desk desk{runner.system};
  MemorySink sink;
  Recorder recorder{desk, sink};
  std::vector<PassState> states;  // after each whole pass
};

// The keys and pointer events a test game is given in pass n: push-ups, Left Ctrl held for a
// while (which spoils the push-ups under it), and the pointer moving every fifth pass.
inline std::vector<int> keysOf(std::int64_t n) {
  std::vector<int> keys;
  if (n >= 40 && n < 46) keys.push_back(29);
  if (n % 7 == 3) keys.push_back(205);
  if (n % 7 == 4) keys.push_back(203);
  return keys;
}
inline void givePass(HeadlessRunner& r, std::int64_t n) {
  r.system.pressKeys(keysOf(n));
  if (n % 5 == 0) {
    r.system.pointer.push_back({false, 1, 0, static_cast<float>(n), static_cast<float>(2 * n)});
    r.system.pointer.push_back({false, 0, 2, 10.5f, -3.0f});
  }
}

}  // namespace pelk
