// Ending on a termination signal, on POSIX systems: the handler writes the signal into a pipe
// that the event loop watches, and arms an alarm that ends the program at once if the loop does
// not get there; the faults and exits that a lost display connection causes; and the pass count
// reported on SIGUSR1.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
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
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "platform/system.h"
#include "process/lifecycle.h"

namespace pelk {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};
// How long the orderly end of a termination signal may take before the program ends at once.
constexpr unsigned kOrderlyEndSeconds = 3;
static_assert(kOrderlyEndSeconds < 10, "said as one digit");
volatile std::sig_atomic_t endingOn = 0;  // the signal whose orderly end is under way
int displaySocket = -1;                   // the window system's connection, watched for its end
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previousFault[std::size(kFaults)];

std::atomic<std::uint64_t> passes{0};
bool reportOn = false;  // PELK_PASS_REPORT was set
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read inside a signal handler");

// The last words (beforeEndingAtOnce): the handler that ends at once asks for them by posting
// a semaphore and waits for the flag their thread sets once they are said. Neither takes a
// descriptor, so a program short of them records as well as any.
std::mutex lastWordsMutex;
std::function<void()> lastWords;  // guarded by lastWordsMutex
sem_t askLastWords;
std::atomic<bool> lastWordsReady{false};  // the thread waits for the semaphore
std::atomic<bool> lastWordsSaid{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");

void sayLastWords() {
  for (;;) {
    if (::sem_wait(&askLastWords) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    {
      const std::lock_guard lock(lastWordsMutex);
      if (lastWords) lastWords();
    }
    lastWordsSaid.store(true);
  }
}

// The monotonic clock in milliseconds (async-signal-safe).
std::int64_t nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// From inside a signal handler: has the last words said, waiting for them at most
// kLastWordsSeconds. Only async-signal-safe calls.
void awaitLastWords() {
  if (!lastWordsReady.load()) return;
  lastWordsSaid.store(false);
  if (::sem_post(&askLastWords) != 0) return;
  const std::int64_t deadline = nowMs() + std::int64_t{kLastWordsSeconds} * 1000;
  while (!lastWordsSaid.load() && nowMs() < deadline) {
    ::poll(nullptr, 0, 2);  // 2 ms (poll, unlike the sleeps, may be called here)
  }
}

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

const char* nameOf(int sig) {
  switch (sig) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// Ends the process at once from inside a signal handler, killed by `sig` as if it had no
// handler for it, after one line on stderr made of `line`. Only async-signal-safe calls: nothing
// of the display is touched, as the thread that is stuck may be inside the window system's
// library. Ending is itself what gives the display back: the window system takes back the
// windows, the grabs and the pointer of a client whose connection closes, and the game never
// changes the display's mode.
[[noreturn]] void endAtOnce(int sig, std::initializer_list<const char*> line) {
  for (const char* piece : line) sayNow(piece);
  awaitLastWords();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(sig, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // not reached: the default action of these signals ends the process
}

// The first termination signal writes its number into the pipe that the event loop reads (the
// orderly end) and arms the alarm; a second one ends the program at once.
extern "C" void onSignal(int sig) {
  const int saved = errno;
  if (endingOn != 0) endAtOnce(sig, {"pelk: ", nameOf(sig), " again: ending at once\n"});
  endingOn = sig;
  ::alarm(kOrderlyEndSeconds);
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

// The alarm: the event loop did not end the program in time (it is stuck, for example waiting
// for a reply from the display server).
extern "C" void onOrderlyEndOverdue(int) {
  const int sig = endingOn;
  if (sig == 0) return;  // not ours
  const char seconds[] = {static_cast<char>('0' + kOrderlyEndSeconds), '\0'};
  endAtOnce(sig,
            {"pelk: ", nameOf(sig), ": no orderly end within ", seconds, " s; ending at once\n"});
}

void endBySignal(int sig) {
  warn(std::string("ending on ") + (sigabbrev_np(sig) ? sigabbrev_np(sig) : "signal"));
  sys().endProgram();
  endProcess();  // a System that returns from endProgram
}

}  // namespace

void ignoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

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
  // The handlers run one at a time: a signal that comes during another's handler waits for it.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
  sigaddset(&sa.sa_mask, SIGALRM);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = onOrderlyEndOverdue;
  sigaction(SIGALRM, &sa, nullptr);
  sa.sa_handler = onSignal;
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  // A write to a display server that has just gone fails with EPIPE, and the toolkit that wrote
  // says the connection is lost, as a read would have.
  ignoreBrokenPipes();
  const char* report = std::getenv("PELK_PASS_REPORT");
  reportOn = report != nullptr && *report != 0;
  if (reportOn) {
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

void notePresenter(const char* name) {
  if (reportOn) std::fprintf(stderr, "pelk: presenter %s\n", name);
}

void beforeEndingAtOnce(std::function<void()> words) {
  static std::once_flag started;
  std::call_once(started, [] {
    if (::sem_init(&askLastWords, 0, 0) != 0) {
      std::perror("pelk: sem_init");
      return;
    }
    // The thread takes no termination signal: the handler that waits for it runs elsewhere.
    sigset_t blocked;
    sigset_t before;
    sigemptyset(&blocked);
    for (int sig : kSignals) sigaddset(&blocked, sig);
    sigaddset(&blocked, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    try {
      std::thread(sayLastWords).detach();
      lastWordsReady.store(true);
    } catch (const std::system_error& e) {
      warn(std::string("no thread for the last words: ") + e.what());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  });
  const std::lock_guard lock(lastWordsMutex);
  lastWords = std::move(words);
}

void sayNow(const char* line) {
  [[maybe_unused]] const ssize_t n = ::write(2, line, std::strlen(line));
}

void endProcess() {
  std::fflush(nullptr);
  std::_Exit(exitStatus());
}

}  // namespace pelk
