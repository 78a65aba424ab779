// Starting a program on Windows: CreateProcessW with the program's full name and no command line
// of its own besides that name, inheriting no handle, in a process group of its own (a Ctrl+C
// typed where the old copy was started is not the new one's) and with the system's default error
// mode.
#include <windows.h>

#include <string>
#include <system_error>

#include "spawn.h"

namespace pelk {

bool startDetached(const std::filesystem::path& program, std::string& why) {
  const std::wstring name = program.wstring();
  if (name.empty()) {
    why = "no program named";
    return false;
  }
  // A Windows file name cannot hold a quote: quoting it whole is its whole command line.
  std::wstring commandLine = L"\"" + name + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(name.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                      &startup, &started)) {
    why = std::system_category().message(static_cast<int>(GetLastError()));
    return false;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace pelk
