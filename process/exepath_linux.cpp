// The running executable on Linux: the kernel's link /proc/self/exe, read as bytes.
#include <unistd.h>

#include <string>

#include "process/exepath.h"

namespace pelk {
namespace {

std::string readExecutableLink() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);  // it may have been cut short
  }
}

}  // namespace

const std::filesystem::path& runningExecutable() {
  static const std::filesystem::path path = readExecutableLink();
  return path;
}

}  // namespace pelk
