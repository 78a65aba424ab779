// The recording's file on Linux: an unnamed file (O_TMPFILE) in the recording's folder, linked
// under a name of its own once whole and renamed over the recording; where the file system has
// no unnamed files, a named one beside the recording. A name that is a symbolic link stays one:
// the recording replaces the file at the end of its chain, and is written beside that file. A
// name that is anything but a regular file (a device, a fifo, a socket, a folder) is refused, so
// that no recording ever replaces one. Names are bytes throughout. (The write and the commit's
// order, the same on every system, are recordfile.cpp's.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/recordfile.h"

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

// What a name that is not a regular file is instead, for the refusal; empty for a regular file.
std::string notAFile(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return reason(EISDIR);
  const char* what = S_ISCHR(mode)    ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISFIFO(mode) ? "a fifo"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string(what) + ", not a regular file";
}

// The file `name` stands for: itself, or the end of its chain of symbolic links (which need not
// exist yet). False, with the reason in `error`, for a name that is something other than a
// regular file, a chain too long, or a name that cannot be looked at.
bool resolve(const std::string& name, std::string& target, std::string& error) {
  // What the name stands for as the system follows it, for the links whose ends are no names
  // (a descriptor's under /proc/self/fd, /dev/stdout: "pipe:[N]").
  struct stat followed {};
  if (::stat(name.c_str(), &followed) == 0) {
    error = notAFile(followed.st_mode);
    if (!error.empty()) return false;
  }
  std::string at = name;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        error = reason(errno);
        return false;
      }
      target = std::move(at);  // a new file
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      error = notAFile(st.st_mode);
      if (!error.empty()) return false;
      target = std::move(at);
      return true;
    }
    if (links == 40) {  // the system's own limit on a chain
      error = reason(ELOOP);
      return false;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
      error = reason(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    // A relative link is read from the folder that holds it.
    if (link.starts_with('/') || at.find('/') == std::string::npos) {
      at = std::move(link);
    } else {
      at.resize(at.rfind('/') + 1);
      at += link;
    }
  }
}

}  // namespace

bool RecordingFile::open(std::string& error) {
  if (!resolve(name_, target_, error)) return false;
  fd_ = ::open(folderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) return true;
  const int unnamed = errno;
  if (unnamed != EOPNOTSUPP && unnamed != EISDIR && unnamed != EINVAL) {
    error = reason(unnamed);
    return false;
  }
  std::string temporary = besideTemplate(target_);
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

std::ptrdiff_t RecordingFile::writeSome(const char* data, std::size_t size) {
  return ::write(fd_, data, size);
}

int RecordingFile::flush() {
  return ::fsync(fd_) == 0 ? 0 : errno;
}

bool RecordingFile::putInPlace(std::string& error) {
  int failed = 0;
  if (temporary_.empty()) {
    // The unnamed file gets a name of its own beside the recording, then the recording's.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    failed = EEXIST;
    for (int attempt = 0; failed == EEXIST && attempt < 100; ++attempt) {
      std::string link = linkName(target_, attempt);
      failed = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, link.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
      if (failed == 0) temporary_ = std::move(link);
    }
  }
  if (failed == 0) {
    // What took the recording's place since it began is not replaced either.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      error = S_ISLNK(st.st_mode) ? "it became a symbolic link while the game was recorded"
                                  : notAFile(st.st_mode);
      return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) failed = errno;
  }
  if (failed != 0) {
    error = reason(failed);
    return false;
  }
  temporary_.clear();
  ::close(std::exchange(fd_, -1));
  return true;
}

void RecordingFile::discard() {
  if (!temporary_.empty()) ::unlink(std::exchange(temporary_, {}).c_str());
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace pelk
