// A picture's file on Windows: opened by its UTF-16 name with a handle that no program started
// later inherits, and read at an offset. Windows refuses to open a folder as a file ("access
// denied"), so what kind of file the name is comes from its attributes, and what was opened
// from its type.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "picturefile.h"
#include "platform/pathtext.h"

namespace pelk {
namespace {

std::string errorText(DWORD e) {
  return std::system_category().message(static_cast<int>(e));
}

HANDLE handleOf(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);  // NOLINT(performance-no-int-to-ptr): the C library's handle
}

}  // namespace

PictureFile::PictureFile(const std::string& path) {
  const std::wstring name = textPath(path).wstring();
  if (name.empty()) {
    opened_ = Opened::kMissing;  // text that names no file
    return;
  }
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    opened_ = Opened::kNotRegular;
    return;
  }
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    switch (const DWORD e = GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
        opened_ = Opened::kMissing;
        return;
      case ERROR_ACCESS_DENIED:
        opened_ = Opened::kNoPermission;
        return;
      case ERROR_TOO_MANY_OPEN_FILES:
        opened_ = Opened::kTooManyOpen;
        return;
      default:
        fault_ = errorText(e);
        return;
    }
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    opened_ = Opened::kNotRegular;  // a pipe or a device
  } else if (!GetFileSizeEx(h, &size)) {
    fault_ = errorText(GetLastError());
  } else {
    opened_ = Opened::kYes;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
}

PictureFile::~PictureFile() {
  if (handleOf(handle_) != INVALID_HANDLE_VALUE) CloseHandle(handleOf(handle_));
}

bool PictureFile::readAt(std::uint64_t at, std::span<std::uint8_t> into) {
  fault_.clear();
  while (!into.empty()) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), into.data(), want, &got, &where)) {
      const DWORD e = GetLastError();
      if (e != ERROR_HANDLE_EOF) fault_ = errorText(e);
      return false;
    }
    if (got == 0) return false;
    at += got;
    into = into.subspan(got);
  }
  return true;
}

}  // namespace pelk
