#include "runner.h"

#include "display/minitdirectx.h"

namespace pelk {
namespace {
struct StopRun {};
}  // namespace

HeadlessRunner::HeadlessRunner(std::string dataFolder) : game(*this), previous_(currentSystem()) {
  system.exeFolder_ = std::move(dataFolder);
  setSystem(&system);
  resetHeadlessScreen();
}

HeadlessRunner::~HeadlessRunner() {
  releasedisplay();
  setSystem(previous_);
}

HeadlessRunner::End HeadlessRunner::run(const std::function<bool(long)>& beforePass) {
  system.onDoEvents = [&] {
    if (!beforePass(game.passes)) throw StopRun{};
  };
  End end = End::NoWindow;
  try {
    game.Show();
  } catch (const StopRun&) {
    end = End::Running;
  } catch (const ProgramEnd&) {
    end = system.started.empty() ? End::Quit : End::Relaunch;
  }
  system.onDoEvents = nullptr;
  return end;
}

HeadlessRunner::End HeadlessRunner::runKeys(const std::vector<std::vector<int>>& perPass) {
  return run([&](long pass) {
    if (pass > static_cast<long>(perPass.size())) return false;
    system.keys.fill(0);
    for (int k : perPass[static_cast<std::size_t>(pass - 1)]) {
      system.keys.at(static_cast<std::size_t>(k)) = 0x80;
    }
    return true;
  });
}

}  // namespace pelk
