// The program's standard streams on Windows. pelk.exe is a program of the Windows desktop, with
// no console window of its own; started from a console (a command prompt), it writes to that
// console, so that --help, --version and its one-line messages show there. Streams it was
// handed (a file, a pipe) stay as they are. Set up before main runs.
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

bool handed(DWORD stream) {
  const HANDLE h = GetStdHandle(stream);
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// Points `file` and the system's standard handle `stream` at the console.
void toConsole(std::FILE* file, DWORD stream) {
  if (std::freopen("CONOUT$", "w", file) == nullptr) return;
  const std::intptr_t handle = _get_osfhandle(_fileno(file));  // the C library's number for it
  SetStdHandle(stream, reinterpret_cast<HANDLE>(handle));      // NOLINT(performance-no-int-to-ptr)
}

struct ConsoleStreams {
  ConsoleStreams() {
    const bool out = handed(STD_OUTPUT_HANDLE), err = handed(STD_ERROR_HANDLE);
    // Attached to that console, the program also hears its Ctrl+C, Ctrl+Break and close
    // (lifecycle_windows.cpp), whether or not its streams were handed elsewhere.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) toConsole(stdout, STD_OUTPUT_HANDLE);
    if (!err) toConsole(stderr, STD_ERROR_HANDLE);
  }
} consoleStreams;

}  // namespace
