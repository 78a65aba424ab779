// Ending on a termination signal, on POSIX systems: the handler writes the signal into a pipe
// that the event loop watches; the faults and exits that a lost display connection causes; and
// the pass count reported on SIGUSR1.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "lifecycle.h"
#include "platform/error.h"
#include "platform/system.h"

namespace pelk {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};
int displaySocket = -1;  // the window system's connection, watched for its end
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previousFault[std::size(kFaults)];

std::atomic<std::uint64_t> passes{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read inside a signal handler");

// True once the display server has closed or reset the connection, whatever is still unread.
bool displayClosed() {
  if (displaySocket < 0) return false;
  pollfd p{displaySocket, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Graphics drivers may fault on the replies a dead connection no longer gives. A fault after
// the display server went away is that loss, reported as such; any other fault goes on to the
// handler before ours (the sanitizers') or the default action, and dumps as it should.
extern "C" void onFault(int sig, siginfo_t*, void*) {
  if (displayClosed()) {
    sayDisplayLost();
    ::_exit(1);
  }
  for (std::size_t i = 0; i < std::size(kFaults); ++i) {
    if (kFaults[i] == sig) sigaction(sig, &previousFault[i], nullptr);
  }
}

// The handler only writes the signal's number into the pipe; the event loop reads it.
extern "C" void onSignal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
  errno = saved;
}

extern "C" void onReportRequest(int) {
  const int saved = errno;
  char line[48] = "pelk: passes ";
  constexpr std::size_t kPrefix = sizeof "pelk: passes " - 1;
  char* end =
      std::to_chars(line + kPrefix, line + sizeof line - 1, passes.load(std::memory_order_relaxed))
          .ptr;
  *end++ = '\n';
  [[maybe_unused]] const ssize_t n = ::write(2, line, static_cast<std::size_t>(end - line));
  errno = saved;
}

void endBySignal(int sig) {
  warn(std::string("ending on ") + (sigabbrev_np(sig) ? sigabbrev_np(sig) : "signal"));
  sys().endProgram();
  endProcess();  // a System that returns from endProgram
}

}  // namespace

void installLifecycle() {
  // SDL would turn these signals into quit events that only the game's pump reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  watchDisplayConnection();
  // A library that calls exit() while the game's display is up (the window system's
  // connection broke) must not run the display's teardown on the way out.
  std::atexit([] {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
      if (displayClosed()) {
        sayDisplayLost();
      } else {
        sayNow("pelk: ending at once, the display left as it is\n");
      }
      ::_exit(1);
    }
  });
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("pelk: pipe2");
    return;
  }
  auto* notifier =
      new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    unsigned char b = 0;
    if (::read(signalPipe[0], &b, 1) == 1) endBySignal(b);
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  const char* report = std::getenv("PELK_PASS_REPORT");
  if (report != nullptr && *report != 0) {
    struct sigaction request {};
    request.sa_handler = onReportRequest;
    sigemptyset(&request.sa_mask);
    request.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &request, nullptr);
  }

  displaySocket = displayConnection();
  if (displaySocket >= 0) {
    struct sigaction fault {};
    fault.sa_sigaction = onFault;
    sigemptyset(&fault.sa_mask);
    fault.sa_flags = SA_SIGINFO;
    for (std::size_t i = 0; i < std::size(kFaults); ++i) {
      sigaction(kFaults[i], &fault, &previousFault[i]);
    }
  }
}

void countPass() {
  passes.fetch_add(1, std::memory_order_relaxed);
}

void sayNow(const char* line) {
  [[maybe_unused]] const ssize_t n = ::write(2, line, std::strlen(line));
}

void endProcess() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace pelk
