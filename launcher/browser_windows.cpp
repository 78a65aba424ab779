// Windows: Qt hands an address to the shell (ShellExecute), which says at once whether a
// browser took it; openUrl's own answer is enough.
#include "browser.h"

namespace pelk {

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature the Linux watcher keeps it by
std::unique_ptr<QObject> watchBrowser(std::function<void()>) {
  return nullptr;
}

}  // namespace pelk
