// The running executable on Windows: the module file name of the program, in UTF-16.
#include <windows.h>

#include <string>

#include "process/exepath.h"

namespace pelk {
namespace {

std::wstring moduleFileName() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);  // it was cut short
  }
}

}  // namespace

const std::filesystem::path& runningExecutable() {
  static const std::filesystem::path path = moduleFileName();
  return path;
}

}  // namespace pelk
