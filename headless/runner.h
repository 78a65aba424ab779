#pragma once
// The real game view and frame loop on a headless system: scripted keyboard snapshots and
// pointer events, a fake clock, a recorder in place of starting programs and ending the
// process. A whole game runs in milliseconds; any pass's back buffer can be read.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "headless/headless.h"

namespace pelk {

class HeadlessRunner : public LauncherView {
 public:
  enum class End {
    Running,   // the script stopped the run
    Relaunch,  // the game started a new copy and ended
    Quit,      // the game ended without a new copy (Escape, a close, a failure)
    NoWindow,  // the frame loop found no window open and returned
  };

  // `dataFolder` holds gamedata/images.
  explicit HeadlessRunner(std::string dataFolder);
  ~HeadlessRunner() override;
  HeadlessRunner(const HeadlessRunner&) = delete;
  HeadlessRunner& operator=(const HeadlessRunner&) = delete;

  // The launcher's side.
  std::string Text1() const override { return text1; }
  std::string Text2() const override { return text2; }
  std::string decimalPoint() const override { return "."; }
  void Show() override { ++launcherShows; }

  // Runs the game. `beforePass(n)` runs right before the yield of pass n (1, 2, ...): it sets
  // system.keys and queues system.pointer (delivered in that yield), and returns false to stop
  // the run there.
  End run(const std::function<bool(std::int64_t pass)>& beforePass);

  // Runs one pass per entry, with exactly those DirectInput key codes down, until the entries
  // run out or the game ends.
  End runKeys(const std::vector<std::vector<int>>& perPass);

  // Passes begun; whether the last one flipped (presented its frame).
  std::int64_t passes() const { return passes_; }
  bool flipped() const { return headlessScreen().presented != presentedBefore_; }
  // Runs after every pass that got to its end.
  std::function<void()> onPassEnd;

  std::string text1 = "0.1";
  std::string text2 = "1";
  int launcherShows = 0;
  HeadlessSystem system;
  GameView game;

 private:
  System* previous_;  // the system before this runner's, given back when it goes
  std::int64_t passes_ = 0;
  std::int64_t presentedBefore_ = 0;  // frames presented when the last pass began
};

}  // namespace pelk
