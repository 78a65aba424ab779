// Whether a hardware renderer is to be had, on Linux: a DRI render node the GPU driver could
// open.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "present/presenter.h"

namespace pelk {

bool hardwareRendererLikely() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (!entry.path().filename().string().starts_with("renderD")) continue;
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

}  // namespace pelk
