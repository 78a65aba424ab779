// The relaunch's start of a new copy (DesktopSystem::startProgram of exePath) and where the
// program finds itself and its pictures: a chain of relaunches by pelk-process-probe, which
// reports on every copy (tests/process/probe.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop.h"
#include "process/spawn.h"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;  // for the copies to report (a sanitizer build on a busy machine)

struct Copy {
  std::string exe, data, blocked, ignored;
  std::set<int> fds;
  bool leader = false;
};

class Relaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pelk-process-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    dir_ = fs::canonical(dir_);  // as the system names the programs in it
    report_ = dir_ / "report";
  }
  void TearDown() override {
    for (const char* name :
         {"PELK_PROBE", "PELK_PROBE_REPORT", "PELK_PROBE_CHAIN", "PELK_PROBE_COPY"}) {
      unsetenv(name);
    }
    fs::remove_all(dir_);
  }

  // Starts `program` (a copy of the probe) as the game's relaunch does, relaunching itself
  // `relaunches` times, and returns the report of every copy.
  std::vector<Copy> chain(const fs::path& program, int relaunches) {
    setenv("PELK_PROBE", "report", 1);
    setenv("PELK_PROBE_REPORT", report_.c_str(), 1);
    setenv("PELK_PROBE_CHAIN", std::to_string(relaunches).c_str(), 1);
    setenv("PELK_PROBE_COPY", "0", 1);
    DesktopSystem desktop;
    if (!desktop.startProgram(program.string())) {
      ADD_FAILURE() << "cannot start " << program;
      return {};
    }
    std::string text;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (text.find("\ndone\n") == std::string::npos && text.find("failed") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      std::ifstream in(report_);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(text.find("\ndone\n"), std::string::npos) << "the chain did not finish: " << text;
    std::vector<Copy> copies;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      const auto space = line.find(' ');
      const std::string key = line.substr(0, space);
      const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
      if (key == "copy") {
        EXPECT_EQ(value, std::to_string(copies.size())) << "copies out of order";
        copies.emplace_back();
      } else if (copies.empty()) {
        ADD_FAILURE() << "report line before the first copy: " << line;
      } else if (key == "exe") {
        copies.back().exe = value;
      } else if (key == "data") {
        copies.back().data = value;
      } else if (key == "fd") {
        copies.back().fds.insert(std::stoi(value));
      } else if (key == "blocked") {
        copies.back().blocked = value;
      } else if (key == "ignored") {
        copies.back().ignored = value;
      } else if (key == "leader") {
        copies.back().leader = value == "1";
      }
    }
    return copies;
  }

  // A copy of the probe at `folder`/pelk, beside a picture folder as the game's own.
  fs::path placeProbe(const fs::path& folder) {
    fs::create_directories(folder / "gamedata/images");
    std::ofstream(folder / "gamedata/images/pelk.bmp") << "BM";
    const fs::path copy = folder / "pelk";
    fs::copy_file(PELK_PROCESS_PROBE, copy);
    fs::permissions(copy, fs::perms::owner_all);
    return copy;
  }

  fs::path dir_, report_;
};

// Of a signal mask as /proc shows it (bit n - 1 for signal n), the signals a program may use:
// all but the C library's own two below SIGRTMIN, which glibc's spawn leaves ignored for the new
// process's C library to take over.
unsigned long long usable(const std::string& mask) {
  unsigned long long bits = std::stoull(mask, nullptr, 16);
  for (int own = SIGRTMIN - 2; own < SIGRTMIN; ++own) bits &= ~(1ull << (own - 1));
  return bits;
}

// No descriptor but 0-2 reaches a new copy, however many relaunches come before it and whatever
// the copy before held open, even without close-on-exec; nor the signals this process ignores
// or blocks. Each copy starts as a fresh start does, in a session of its own.
TEST_F(Relaunch, EveryCopyGetsTheStandardDescriptorsOnly) {
  // What the program may hold when it relaunches: a file, a pipe and a high descriptor, none
  // of them close-on-exec; a signal ignored and one blocked.
  const int file = ::open("/dev/null", O_RDONLY);
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int high = ::dup2(file, 200);
  ASSERT_TRUE(file >= 0 && high == 200);
  struct sigaction ignore {
  }, previousPipe{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previousPipe);
  sigset_t usr1, previousMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &previousMask);

  std::set<int> standard;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) standard.insert(fd);
  }
  const std::vector<Copy> copies = chain(placeProbe(dir_ / "game"), 5);

  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  sigaction(SIGPIPE, &previousPipe, nullptr);
  for (int fd : {file, pipeEnds[0], pipeEnds[1], high}) ::close(fd);

  ASSERT_EQ(copies.size(), 6u);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE("copy " + std::to_string(i));
    EXPECT_EQ(copies[i].fds, standard);
    EXPECT_EQ(usable(copies[i].blocked), 0u) << copies[i].blocked;
    EXPECT_EQ(usable(copies[i].ignored), 0u) << copies[i].ignored;
    EXPECT_TRUE(copies[i].leader);
  }
}

// The program's path and its pictures' folder come byte for byte from the system, whatever its
// folders are called: a relaunch from there starts the copy there.
TEST_F(Relaunch, CopyInAFolderOfAnyNameFindsItself) {
  const struct {
    const char* what;
    const char* folder;
  } cases[] = {
      {"plain", "game"},
      {"Latin-1 café", "caf\xe9"},
      {"CP949 게임", "\xb0\xd4\xc0\xd3"},
      {"UTF-8 게임", "게임"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.folder;
    const fs::path program = placeProbe(folder);
    fs::remove(report_);
    const std::vector<Copy> copies = chain(program, 1);
    ASSERT_EQ(copies.size(), 2u);
    for (const Copy& copy : copies) {
      EXPECT_EQ(copy.exe, program.string());
      EXPECT_EQ(copy.data, folder.string());
    }
  }
}

// A program replaced at its path while it runs (an upgrade) relaunches into the new file there.
TEST_F(Relaunch, CopyReplacedWhileRunningStartsTheNewFile) {
  const fs::path program = placeProbe(dir_ / "game");
  setenv("PELK_PROBE_REPLACE", "1", 1);
  const std::vector<Copy> copies = chain(program, 2);
  ASSERT_EQ(copies.size(), 3u);
  for (const Copy& copy : copies) EXPECT_EQ(copy.exe, program.string());
}

// A path that cannot be started is refused with the reason.
TEST_F(Relaunch, WhatCannotBeStartedIsRefusedWithTheReason) {
  std::ofstream(dir_ / "not-executable") << "#!/bin/sh\n";
  fs::permissions(dir_ / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {
      {dir_ / "missing", "No such file or directory"},
      {dir_, "Permission denied"},
      {dir_ / "not-executable", "Permission denied"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string why;
    EXPECT_FALSE(startDetached(c.path, why));
    EXPECT_EQ(why, c.reason);
    DesktopSystem desktop;
    EXPECT_FALSE(desktop.startProgram(c.path.string()));
  }
}

}  // namespace
}  // namespace pelk
