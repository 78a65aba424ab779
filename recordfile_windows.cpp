// The recording's file on Windows: a file of its own beside the recording, written through the
// C runtime's descriptors, closed once whole and moved over the recording. Names are the game's
// text (UTF-8, see platform/pathtext.h), opened by their UTF-16 names. There is no display
// connection to lose: the desktop is the system's own.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// windows.h's RGB macro would stand for display/ddraw.h's RGB from here on.
#undef RGB

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/pathtext.h"
#include "recordfile.h"
#include "tools/replayscript/printable.h"

namespace pelk {
namespace {

std::string reason(int error) {
  return std::strerror(error);
}

std::wstring wide(const std::string& name) {
  return textPath(name).wstring();
}

// The name of the file beside the recording that is written first.
std::string besideName(const std::string& name, int attempt) {
  return name + ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
}

}  // namespace

RecordingFile::RecordingFile(std::string name) : name_(std::move(name)) {}

RecordingFile::~RecordingFile() {
  discard();
}

bool RecordingFile::open(std::string& error) {
  const std::wstring name = wide(name_);
  if (name.empty()) {
    error = reason(EINVAL);  // text that names no file
    return false;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    error = reason(EISDIR);
    return false;
  }
  int failed = EEXIST;
  for (int attempt = 0; failed == EEXIST && attempt < 100; ++attempt) {
    std::string temporary = besideName(name_, attempt);
    fd_ = ::_wopen(wide(temporary).c_str(),
                   _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    failed = fd_ >= 0 ? 0 : errno;
    if (failed == 0) temporary_ = std::move(temporary);
  }
  if (failed == 0) return true;
  error = reason(failed);
  return false;
}

void RecordingFile::write(const std::string& text) {
  std::size_t done = 0;
  while (fd_ >= 0 && writeError_ == 0 && done < text.size()) {
    const std::size_t chunk = std::min<std::size_t>(text.size() - done, 1u << 30);
    const int n = ::_write(fd_, text.data() + done, static_cast<unsigned int>(chunk));
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else {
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
  if (failed == 0 && ::_commit(fd_) != 0) failed = errno;
  // Windows moves no file that is open for writing: closed first.
  if (::_close(std::exchange(fd_, -1)) != 0 && failed == 0) failed = errno;
  if (failed == 0 && !MoveFileExW(wide(temporary_).c_str(), wide(name_).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = std::system_category().message(static_cast<int>(GetLastError()));
    discard();
    return false;
  }
  if (failed == 0) {
    temporary_.clear();
    return true;
  }
  discard();
  error = reason(failed);
  return false;
}

void RecordingFile::discard() {
  if (fd_ >= 0) ::_close(std::exchange(fd_, -1));
  if (!temporary_.empty()) ::_wremove(wide(std::exchange(temporary_, {})).c_str());
}

std::string RecordingFile::name() const {
  return printable(name_);
}

void recordOnDisplayLoss(Recorder&) {}

}  // namespace pelk
