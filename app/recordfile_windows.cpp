// The recording's file on Windows: a file of its own beside the recording, written through the
// C runtime's descriptors and moved over the recording once whole. Until then the system is to
// delete it when it is closed, so that a program ended at once (a crash, Task Manager's End task)
// leaves nothing behind: the system closes an ended program's files. Names are the game's text
// (UTF-8, see platform/pathtext.h), opened by their UTF-16 names. There is no display connection
// to lose: the desktop is the system's own. (The write and the commit's order, the same on every
// system, are recordfile.cpp's.)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h's RGB macro would stand for display/ddraw.h's RGB from here on.
#undef RGB

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app/recordfile.h"
#include "platform/pathtext.h"

namespace pelk {
namespace {

std::string reason(int error) {
  return std::strerror(error);
}

std::string systemReason(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

HANDLE handleOf(int fd) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C library's handle
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Whether the system deletes the open file `fd` once it is closed.
bool deleteOnClose(int fd, bool yes) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = yes ? TRUE : FALSE;
  return SetFileInformationByHandle(handleOf(fd), FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

std::wstring wide(const std::string& name) {
  return textPath(name).wstring();
}

// The name of the file beside the recording that is written first.
std::string besideName(const std::string& name, int attempt) {
  return name + ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
}

}  // namespace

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
  // Opened with the right to delete it, and shared for that alone: moved over the recording
  // while it is still open.
  DWORD failed = ERROR_FILE_EXISTS;
  for (int attempt = 0; failed == ERROR_FILE_EXISTS && attempt < 100; ++attempt) {
    std::string temporary = besideName(name_, attempt);
    const HANDLE h = CreateFileW(wide(temporary).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      failed = GetLastError();
      continue;
    }
    failed = 0;
    fd_ = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
      CloseHandle(h);
      DeleteFileW(wide(temporary).c_str());
      error = reason(errno);
      return false;
    }
    temporary_ = std::move(temporary);
    if (!deleteOnClose(fd_, true)) {
      error = systemReason(GetLastError());
      discard();
      return false;
    }
  }
  if (failed == 0) return true;
  error = systemReason(failed);
  return false;
}

std::ptrdiff_t RecordingFile::writeSome(const char* data, std::size_t size) {
  const std::size_t chunk = std::min<std::size_t>(size, 1u << 30);
  return ::_write(fd_, data, static_cast<unsigned int>(chunk));
}

int RecordingFile::flush() {
  return ::_commit(fd_) == 0 ? 0 : errno;
}

bool RecordingFile::putInPlace(std::string& error) {
  // Kept from here on, under the recording's name; whole on the disk already, so the close
  // that follows the move cannot take anything from it.
  if (!deleteOnClose(fd_, false) ||
      !MoveFileExW(wide(temporary_).c_str(), wide(name_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = systemReason(GetLastError());
    return false;
  }
  temporary_.clear();
  ::_close(std::exchange(fd_, -1));
  return true;
}

void RecordingFile::discard() {
  if (fd_ >= 0) {
    const bool deleted = deleteOnClose(fd_, true);
    ::_close(std::exchange(fd_, -1));
    if (!deleted) DeleteFileW(wide(temporary_).c_str());
  }
  temporary_.clear();
}

}  // namespace pelk
