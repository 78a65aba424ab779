// spawn_probe.exe: the program spawn_windows_test.cpp starts as the relaunch starts a new copy, a
// program of the Windows desktop as pelk.exe is, told what to do by its environment (a started
// program gets no arguments). It writes "probe: out" on its standard output and "probe: err" on
// its standard error, then into the file $PELK_PROBE_REPORT: "in LINE" with the first line of its
// standard input, and "end". It resets the event whose handle $PELK_PROBE_HELD gives in the
// program that started it, which it can only do if that handle reached it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void say(DWORD stream, const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::string firstLine(HANDLE in) {
  std::string line;
  char c = 0;
  DWORD n = 0;
  while (ReadFile(in, &c, 1, &n, nullptr) && n == 1 && c != '\n') line.push_back(c);
  return line;
}

}  // namespace

int main() {
  const char* held = std::getenv("PELK_PROBE_HELD");
  const char* report = std::getenv("PELK_PROBE_REPORT");
  if (held == nullptr || report == nullptr) return 2;
  const auto value = static_cast<std::uintptr_t>(std::strtoull(held, nullptr, 10));
  ResetEvent(reinterpret_cast<HANDLE>(value));  // NOLINT(performance-no-int-to-ptr): its value
  say(STD_OUTPUT_HANDLE, "probe: out\n");
  say(STD_ERROR_HANDLE, "probe: err\n");
  std::ofstream(report, std::ios::binary)
      << "in " << firstLine(GetStdHandle(STD_INPUT_HANDLE)) << "\nend\n";
  return 0;
}
