// The end on a termination signal (process/lifecycle.h), in pelk-process-probe: in order through
// the event loop where it runs, at once where it is stuck.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;  // for the probe to start and to end

// The probe in lifecycle mode, its stdout read through a pipe and its stderr kept in a file.
class Probe {
 public:
  // `stuck`: PELK_PROBE_STUCK, what the probe does once its handlers are in place.
  Probe(const char* stuck, const fs::path& errors) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env = {"PELK_PROBE=lifecycle",
                                    std::string("PELK_PROBE_STUCK=") + stuck};
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(PELK_PROCESS_PROBE), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, PELK_PROCESS_PROBE, &files, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Probe() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads stdout up to "ready" (the handlers are in place); false at its end.
  bool ready() {
    std::string got;
    char c = 0;
    while (::read(out_, &c, 1) == 1) {
      got.push_back(c);
      if (got.ends_with("ready\n")) return true;
    }
    return false;
  }

  // True once the signal `sig` sent to the probe is no longer pending: its handler has run or
  // runs now.
  bool taken(int sig) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("ShdPnd:", 0) == 0) {
        const unsigned long long pending = std::stoull(line.substr(7), nullptr, 16);
        return (pending & (1ull << (sig - 1))) == 0;
      }
    }
    return true;  // gone
  }

  // The wait status once the probe has ended; false after the deadline.
  bool ended(int& status) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return ended_ = true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  pid_t pid() const { return pid_; }

  // Closes the reading end of the probe's stdout.
  void closeOutput() {
    ::close(out_);
    out_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
};

TEST(Lifecycle, ATerminationSignalEndsTheProgramWhateverTheEventLoopDoes) {
  const struct {
    const char* what;
    bool stuck;
    std::vector<int> signals;  // sent one after the other, each once the one before was taken
    bool killed;               // by the last signal; else it exits with status 0
    const char* line;          // on stderr
  } cases[] = {
      {"loop running: in order", false, {SIGTERM}, false, "pelk: ending on TERM"},
      {"loop stuck: at once after the bound",
       true,
       {SIGTERM},
       true,
       "pelk: SIGTERM: no orderly end within 3 s; ending at once"},
      {"loop stuck, SIGHUP: likewise",
       true,
       {SIGHUP},
       true,
       "pelk: SIGHUP: no orderly end within 3 s; ending at once"},
      {"loop stuck, a second signal: at once",
       true,
       {SIGINT, SIGINT},
       true,
       "pelk: SIGINT again: ending at once"},
      {"loop stuck, a second signal of another kind",
       true,
       {SIGINT, SIGTERM},
       true,
       "pelk: SIGTERM again: ending at once"},
  };
  const fs::path errors =
      fs::temp_directory_path() / ("pelk-lifecycle-test-" + std::to_string(getpid()) + ".stderr");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    {
      Probe probe(c.stuck ? "1" : "0", errors);
      ASSERT_TRUE(probe.ready()) << "the probe ended before its handlers were in place";
      for (int sig : c.signals) {
        ASSERT_EQ(::kill(probe.pid(), sig), 0);
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (!probe.taken(sig) && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(1ms);
        }
      }
      ASSERT_TRUE(probe.ended(status)) << "the probe did not end";
    }
    if (c.killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signals.back()) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::ifstream in(errors);
    const std::string said(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(said.find(std::string(c.line) + "\n"), std::string::npos) << said;
  }
  fs::remove(errors);
}

// A write to a connection whose other end has gone (the display server, killed) fails with
// EPIPE for the toolkit to report, instead of ending the program silently by SIGPIPE.
TEST(Lifecycle, AWriteToAConnectionThatHasGoneFailsInsteadOfEndingTheProgram) {
  const fs::path errors =
      fs::temp_directory_path() / ("pelk-lifecycle-pipe-" + std::to_string(getpid()) + ".stderr");
  int status = 0;
  {
    Probe probe("write", errors);
    ASSERT_TRUE(probe.ready()) << "the probe ended before its handlers were in place";
    probe.closeOutput();
    ASSERT_TRUE(probe.ended(status)) << "the probe did not end";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? std::string("ended by signal ") + strsignal(WTERMSIG(status))
                              : "status " + std::to_string(status));
  std::ifstream in(errors);
  const std::string said(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(said.find("write: EPIPE\n"), std::string::npos) << said;
  fs::remove(errors);
}

}  // namespace
}  // namespace pelk
