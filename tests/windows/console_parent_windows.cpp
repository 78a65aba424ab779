// A console that a program is started from, as a command prompt is, for the end-to-end cases
// under Wine (tests/windows/e2e.sh):
//
//   console_parent.exe [--prompt] PROGRAM [ARGUMENT...]
//
// runs PROGRAM with this console, which it may attach to, and with this program's standard
// output and error, and ends with PROGRAM's exit status. Each line on standard input presses
// Ctrl+C in the console: every program of the console hears it, as after a Ctrl+C typed at the
// prompt; this one does not. Standard input is read as bytes, not through the console.
// With --prompt, PROGRAM is started as a command prompt in a console window starts one: handed
// no streams, but the numbers of this program's standard handles and the C library's table of
// them (cmd.exe hands both on), handles to the console that are not inherited, so that the
// numbers mean nothing in PROGRAM; once it has ended, the text of the console (each line
// without its trailing spaces, none after the last with text) is written on this program's
// standard output.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int say(const char* what) {
  std::fprintf(stderr, "console_parent: %s (error %lu)\n", what, GetLastError());
  return 125;
}

// The console's text, as --prompt writes it.
std::string screenText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return "(no console screen)\n";
  std::string text, pending;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                &read);
    row.resize(read);
    while (!row.empty() && row.back() == L' ') row.pop_back();
    std::string line(row.size() * 3, '\0');
    line.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, row.data(), static_cast<int>(row.size()), line.data(),
                            static_cast<int>(line.size()), nullptr, nullptr)));
    pending += line + "\n";
    if (!line.empty()) {
      text += pending;
      pending.clear();
    }
  }
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool prompt = argc > 1 && std::wstring(argv[1]) == L"--prompt";
  if (prompt) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fputs("usage: console_parent.exe [--prompt] PROGRAM [ARGUMENT...]\n", stderr);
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

  // The arguments, in quotes where they hold a space or nothing (the cases' paths hold no
  // quotes), so that cmd.exe /c reads a command of several words as typed.
  std::wstring command;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (i > 1) command += L' ';
    command += arg.empty() || arg.find(L' ') != arg.npos ? L'"' + arg + L'"' : arg;
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  // The C library's table of inherited handles, as cmd.exe hands it on: a count, a flag byte
  // for each (0x01 open, 0x40 a device) and the handles, for descriptors 0, 1 and 2.
  const HANDLE conin = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE conout = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  struct {
    int count = 3;
    unsigned char flags[3] = {0x41, 0x41, 0x41};
    HANDLE handles[3];
  } __attribute__((packed)) table{};
  if (prompt) {
    if (conin == INVALID_HANDLE_VALUE || conout == INVALID_HANDLE_VALUE) {
      return say("cannot open the console");
    }
    SetStdHandle(STD_INPUT_HANDLE, conin);
    SetStdHandle(STD_OUTPUT_HANDLE, conout);
    SetStdHandle(STD_ERROR_HANDLE, conout);
    table.handles[0] = conin;
    table.handles[1] = conout;
    table.handles[2] = conout;
    start.cbReserved2 = sizeof table;
    start.lpReserved2 = reinterpret_cast<BYTE*>(&table);
  } else {
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = out;
    start.hStdError = err;
  }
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
  if (prompt) {
    const std::string text = screenText(conout);
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  return static_cast<int>(status);
}
