#include "runner.h"

#include "display/minitdirectx.h"

namespace pelk {

HeadlessRunner::HeadlessRunner(std::string dataFolder) : game(*this), previous_(currentSystem()) {
  system.exeFolder_ = std::move(dataFolder);
  setSystem(&system);
  resetHeadlessScreen();
}

HeadlessRunner::~HeadlessRunner() {
  releasedisplay();
  setSystem(previous_);
}

HeadlessRunner::End HeadlessRunner::run(const std::function<bool(std::int64_t)>& beforePass) {
  try {
    game.start();
    for (;;) {
      ++passes_;
      presentedBefore_ = headlessScreen().presented;
      if (!beforePass(passes_)) return End::Running;
      if (!game.step()) return End::NoWindow;
      if (onPassEnd) onPassEnd();
    }
  } catch (const ProgramEnd&) {
    return system.started.empty() ? End::Quit : End::Relaunch;
  }
}

HeadlessRunner::End HeadlessRunner::runKeys(const std::vector<std::vector<int>>& perPass) {
  return run([&](std::int64_t pass) {
    if (pass > static_cast<std::int64_t>(perPass.size())) return false;
    system.pressKeys(perPass[static_cast<std::size_t>(pass - 1)]);
    return true;
  });
}

}  // namespace pelk
