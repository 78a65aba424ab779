// Windows has no Wayland: the game window is never one of SDL's Wayland driver, so the
// shared-memory presenter is never asked for (desktop.cpp asks only on Wayland).
#include "platform/error.h"
#include "present/presenter.h"

namespace pelk {

std::unique_ptr<FramePresenter> createShmPresenter(SDL_Window*) {
  throw PlatformError("the shared-memory presenter is for Wayland windows, which Windows has not");
}

Uint32 shmPresenterWindowFlags() {
  return 0;
}

}  // namespace pelk
