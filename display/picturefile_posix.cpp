// A picture's file on POSIX systems: opened without blocking (a FIFO's open would wait for a
// writer) and close-on-exec, read with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include "picturefile.h"

namespace pelk {
namespace {

std::string errnoText(int e) {
  return std::generic_category().message(e);
}

}  // namespace

PictureFile::PictureFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        opened_ = Opened::kMissing;
        return;
      case EACCES:
      case EPERM:
        opened_ = Opened::kNoPermission;
        return;
      case EMFILE:
      case ENFILE:
        opened_ = Opened::kTooManyOpen;
        return;
      default:
        fault_ = errnoText(errno);
        return;
    }
  }
  handle_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    fault_ = errnoText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    opened_ = Opened::kNotRegular;
  } else {
    opened_ = Opened::kYes;
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
}

PictureFile::~PictureFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool PictureFile::readAt(std::uint64_t at, std::span<std::uint8_t> into) {
  fault_.clear();
  while (!into.empty()) {
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    const ssize_t got =
        ::pread(static_cast<int>(handle_), into.data(), into.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fault_ = errnoText(errno);
    if (got <= 0) return false;
    at += static_cast<std::uint64_t>(got);
    into = into.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace pelk
