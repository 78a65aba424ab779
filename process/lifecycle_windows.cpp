// Ending when told to from outside, on Windows: a Ctrl+C, a Ctrl+Break or the closing of the
// console the program was started from, and the end of the session (log-off, shut-down). Each
// ends the program in order, as SIGTERM does on POSIX systems, and with status 0, as after
// Escape. There is no display connection to lose: the desktop is the system's own.
#include <SDL.h>
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/system.h"
#include "process/lifecycle.h"

namespace pelk {
namespace {

// How long the orderly end of a console event may take before the program ends at once (the
// system itself ends the program 5 s after the console closes).
constexpr DWORD kOrderlyEndMs = 3000;
std::atomic<bool> ending{false};  // an orderly end is under way

// The last words (beforeEndingAtOnce), said on a thread of their own when the program ends at
// once.
std::mutex lastWordsMutex;
std::function<void()> lastWords;  // guarded by lastWordsMutex

DWORD WINAPI sayLastWords(LPVOID) {
  const std::lock_guard lock(lastWordsMutex);
  if (lastWords) lastWords();
  return 0;
}

// Has the last words said, waiting for them at most kLastWordsSeconds.
void awaitLastWords() {
  const HANDLE thread = CreateThread(nullptr, 0, sayLastWords, nullptr, 0, nullptr);
  if (thread == nullptr) return;
  WaitForSingleObject(thread, static_cast<DWORD>(kLastWordsSeconds) * 1000);
  CloseHandle(thread);
}

const char* nameOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "Ctrl+C";
    case CTRL_BREAK_EVENT:
      return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
      return "the console's close";
    default:
      return "a console event";
  }
}

void endInOrder(const char* why) {
  warn(std::string("ending on ") + why);
  sys().endProgram();
  endProcess();  // a System that returns from endProgram
}

// Ends the process at once from the console event's own thread, with the status a Ctrl+C gives
// a program that has no handler, after one line on stderr made of `first` and `second` and the
// last words. Nothing of the display is touched: the thread that is stuck may be inside it. The
// system takes back the windows of a process that ends.
[[noreturn]] void endAtOnce(const char* first, const char* second) {
  sayNow("pelk: ");
  sayNow(first);
  sayNow(second);
  awaitLastWords();
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  std::_Exit(1);  // not reached
}

// The system runs this on a thread of its own for each console event. The first event hands
// the orderly end to the program's one thread, which ends the process; a second one, or an
// orderly end that takes too long (the thread is stuck), ends it at once.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (ending.exchange(true)) endAtOnce(nameOf(event), " again: ending at once\n");
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [event] { endInOrder(nameOf(event)); }, Qt::QueuedConnection);
  Sleep(kOrderlyEndMs);
  endAtOnce(nameOf(event), ": no orderly end within 3 s; ending at once\n");
}

// The end of the session reaches every top-level window (Qt's own hidden ones too, which live
// as long as the program): the system asks first (WM_QUERYENDSESSION: yes, the game keeps
// nothing), then tells (WM_ENDSESSION), and ends the process once the windows have answered. So
// the program ends in order before it answers, at the first window told, and before Qt, which
// would only leave its event loop.
class SessionEnd : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
    if (type != "windows_generic_MSG") return false;
    const MSG& m = *static_cast<const MSG*>(message);
    if (m.message == WM_QUERYENDSESSION) {
      *result = TRUE;
      return true;
    }
    if (m.message == WM_ENDSESSION && m.wParam != FALSE && !ending.exchange(true)) {
      endInOrder("the end of the session");
    }
    return false;
  }
};

// The pass report: the file PELK_PASS_REPORT names, open for appending; nullptr while off.
std::FILE* report = nullptr;
std::uint64_t passes = 0;  // counted on the program's one thread
LARGE_INTEGER counterHz{};
LONGLONG nextReport = 0;  // the performance counter's value at the next line

void openPassReport() {
  const wchar_t* path = _wgetenv(L"PELK_PASS_REPORT");
  if (path == nullptr || *path == 0) return;
  if (!QueryPerformanceFrequency(&counterHz) || counterHz.QuadPart <= 0) return;
  report = _wfopen(path, L"a");
  if (report == nullptr) warn("cannot open the pass report's file (PELK_PASS_REPORT)");
}

}  // namespace

void ignoreBrokenPipes() {}

void installLifecycle() {
  // SDL would turn Ctrl+C into a quit event that only the game's pump reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  static SessionEnd sessionEnd;
  QCoreApplication::instance()->installNativeEventFilter(&sessionEnd);
  openPassReport();
}

void countPass() {
  ++passes;
  if (report == nullptr) return;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (now.QuadPart < nextReport) return;
  nextReport = now.QuadPart + counterHz.QuadPart;
  const double seconds =
      static_cast<double>(now.QuadPart) / static_cast<double>(counterHz.QuadPart);
  std::fprintf(report, "pelk %lu: passes %" PRIu64 " at %.6f s\n", GetCurrentProcessId(), passes,
               seconds);
  std::fflush(report);
}

void notePresenter(const char* name) {
  if (report == nullptr) return;
  std::fprintf(report, "pelk %lu: presenter %s\n", GetCurrentProcessId(), name);
  std::fflush(report);
}

void beforeEndingAtOnce(std::function<void()> words) {
  const std::lock_guard lock(lastWordsMutex);  // waits for a run under way
  lastWords = std::move(words);
}

// Windows has no display connection to lose: nothing to keep the words for.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature every system shares
void beforeDisplayLost(std::function<void()>) {}

void watchDisplayConnection() {}

int displayConnection() {
  return -1;
}

void* applicationDisplay() {
  return nullptr;
}

void sayNow(const char* line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written,
            nullptr);
}

void endProcess() {
  std::fflush(nullptr);
  std::_Exit(exitStatus());
}

}  // namespace pelk
