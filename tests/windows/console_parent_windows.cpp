// A console that a program is started from, as a command prompt is, for the end-to-end cases
// under Wine (tests/windows/e2e.sh):
//
//   console_parent.exe PROGRAM [ARGUMENT...]
//
// runs PROGRAM with this console, which it may attach to, and with this program's standard
// output and error, and ends with PROGRAM's exit status. Each line on standard input presses
// Ctrl+C in the console: every program of the console hears it, as after a Ctrl+C typed at the
// prompt; this one does not. Standard input is read as bytes, not through the console.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int say(const char* what) {
  std::fprintf(stderr, "console_parent: %s (error %lu)\n", what, GetLastError());
  return 125;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: console_parent.exe PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // A console of its own, whatever this program was started with (Wine gives a program started
  // with a pipe for standard input none that events reach).
  FreeConsole();
  if (!AllocConsole()) return say("cannot make a console");
  for (const HANDLE h : {out, err})
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  // The arguments, each in quotes (the cases' paths hold no quotes).
  std::wstring command;
  for (int i = 1; i < argc; ++i) command += std::wstring(i > 1 ? L" \"" : L"\"") + argv[i] + L'"';
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &child)) {
    return say("cannot start the program");
  }
  // Only now: a program inherits whether Ctrl+C is ignored.
  SetConsoleCtrlHandler(nullptr, TRUE);

  char c = 0;
  DWORD n = 0;
  while (ReadFile(in, &c, 1, &n, nullptr) && n == 1) {
    if (c != '\n') continue;
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return say("cannot press Ctrl+C");
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  if (!GetExitCodeProcess(child.hProcess, &status)) return say("no exit status");
  return static_cast<int>(status);
}
