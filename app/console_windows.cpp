// The program's standard streams on Windows. pelk.exe is a program of the Windows desktop, with
// no console window of its own; started from a console (a command prompt), it writes to that
// console, so that --help, --version and its one-line messages show there. Streams it was
// handed (a file, a pipe, the console itself) stay as they are. Set up before main runs.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

// Whether the standard handle `stream` is a stream the program was handed. A command prompt in
// a console window hands on the numbers of its console handles without the handles themselves:
// they name nothing here.
bool handed(DWORD stream) {
  const HANDLE h = GetStdHandle(stream);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  SetLastError(NO_ERROR);
  return GetFileType(h) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// Points `file`, the C library's descriptor `fd` under it and the system's standard handle
// `stream` at the console.
void toConsole(std::FILE* file, int fd, DWORD stream) {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const int opened = _open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_TEXT);
  if (opened < 0) {
    CloseHandle(console);
    return;
  }
  if (opened != fd) {
    _dup2(opened, fd);
    _close(opened);
  }
  SetStdHandle(stream,
               reinterpret_cast<HANDLE>(_get_osfhandle(fd)));  // NOLINT(performance-no-int-to-ptr)
  // The C library gives a stream whose descriptor had no handle at the start no descriptor at
  // all, and Wine's reopens no such stream (freopen fails): it is given its descriptor back.
  if (_fileno(file) != fd) file->_file = fd;
}

struct ConsoleStreams {
  ConsoleStreams() {
    const bool out = handed(STD_OUTPUT_HANDLE), err = handed(STD_ERROR_HANDLE);
    // Attached to that console, the program also hears its Ctrl+C, Ctrl+Break and close
    // (lifecycle_windows.cpp), whether or not its streams were handed elsewhere. Wine attaches a
    // program of the desktop started from a console to it by itself (AttachConsole then fails
    // with ERROR_ACCESS_DENIED).
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    if (!out) toConsole(stdout, 1, STD_OUTPUT_HANDLE);
    if (!err) toConsole(stderr, 2, STD_ERROR_HANDLE);
  }
} consoleStreams;

}  // namespace
