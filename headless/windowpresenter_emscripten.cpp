// In the browser build's suites, run under node: no window system, so frames go to memory only.
#include "platform/error.h"
#include "windowpresenter.h"

namespace pelk {

std::unique_ptr<FramePresenter> windowPresenter(SDL_Window*, bool) {
  fail("SetDisplayMode: no window system under node");
}

}  // namespace pelk
