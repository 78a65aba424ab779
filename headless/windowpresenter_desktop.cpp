// On the desktop: its own presenters.
#include "present/presenter.h"
#include "windowpresenter.h"

namespace pelk {

std::unique_ptr<FramePresenter> windowPresenter(SDL_Window* window, bool cpu) {
  return cpu ? createCpuPresenter(window) : createGpuPresenter(window, true, false);
}

}  // namespace pelk
