// The recording's file on Linux: an unnamed file (O_TMPFILE) in the recording's folder, linked
// under a name of its own once whole and renamed over the recording; where the file system has
// no unnamed files, a named one beside the recording. Names are bytes throughout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/recordfile.h"
#include "replay/printable.h"

namespace pelk {
namespace {

std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string reason(int error) {
  return std::strerror(error);
}

// A name beside the recording's for a file of its own: mkostemp makes the Xs unique.
std::string besideTemplate(const std::string& name) {
  return name + ".XXXXXX";
}

// The name the unnamed file is linked under before it is renamed over the recording.
std::string linkName(const std::string& name, int attempt) {
  return name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

}  // namespace

RecordingFile::RecordingFile(std::string name) : name_(std::move(name)) {}

RecordingFile::~RecordingFile() {
  discard();
}

bool RecordingFile::open(std::string& error) {
  struct stat st {};
  if (::stat(name_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = reason(EISDIR);
    return false;
  }
  fd_ = ::open(folderOf(name_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) return true;
  const int unnamed = errno;
  if (unnamed != EOPNOTSUPP && unnamed != EISDIR && unnamed != EINVAL) {
    error = reason(unnamed);
    return false;
  }
  std::string temporary = besideTemplate(name_);
  fd_ = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = reason(errno);
    return false;
  }
  // mkostemp makes it for its owner alone; a recording is as readable as any file made here.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  temporary_ = std::move(temporary);
  return true;
}

void RecordingFile::write(const std::string& text) {
  std::size_t done = 0;
  while (fd_ >= 0 && writeError_ == 0 && done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      writeError_ = errno;
    }
  }
}

bool RecordingFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = reason(EBADF);
    return false;
  }
  int failed = writeError_;
  if (failed == 0 && ::fsync(fd_) != 0) failed = errno;
  if (failed == 0 && temporary_.empty()) {
    // The unnamed file gets a name of its own beside the recording, then the recording's.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    failed = EEXIST;
    for (int attempt = 0; failed == EEXIST && attempt < 100; ++attempt) {
      std::string link = linkName(name_, attempt);
      failed = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, link.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
      if (failed == 0) temporary_ = std::move(link);
    }
  }
  if (failed == 0 && ::rename(temporary_.c_str(), name_.c_str()) != 0) failed = errno;
  if (failed == 0) {
    temporary_.clear();
    ::close(std::exchange(fd_, -1));
    return true;
  }
  discard();
  error = reason(failed);
  return false;
}

void RecordingFile::discard() {
  if (!temporary_.empty()) ::unlink(std::exchange(temporary_, {}).c_str());
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::string RecordingFile::name() const {
  return printable(name_);
}

}  // namespace pelk
