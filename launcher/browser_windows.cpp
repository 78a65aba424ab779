// Windows: Qt hands an address to the shell (ShellExecute), which says at once whether a
// browser took it; openUrl's own answer is enough.
#include "browser.h"

namespace pelk {

std::unique_ptr<QObject> watchBrowser(std::function<void()>) {
  return nullptr;
}

}  // namespace pelk
