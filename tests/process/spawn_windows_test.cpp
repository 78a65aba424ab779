// The relaunch's start on Windows (startDetached): the new copy gets this program's standard
// input, output and error, whatever they are, and no other handle this program holds, even an
// inheritable one; from a folder whose name has spaces and letters that are not ASCII.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "platform/pathtext.h"
#include "process/exepath.h"
#include "process/spawn.h"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// A pipe whose far end a started program inherits.
struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  Pipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    EXPECT_TRUE(CreatePipe(&read, &write, &inheritable, 0));
  }
  ~Pipe() {
    for (HANDLE h : {read, write}) {
      if (h != nullptr) CloseHandle(h);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeWrite() { CloseHandle(std::exchange(write, nullptr)); }
  void closeRead() { CloseHandle(std::exchange(read, nullptr)); }
  // Everything written until every write end is closed.
  std::string readAll() const {
    std::string text;
    char buffer[256];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    return text;
  }
};

// Waits until `done` holds, for at most a minute; whether it does.
template <typename Condition>
bool waitFor(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StartDetachedOnWindows, TheNewProgramGetsTheStandardHandlesAndNoOther) {
  const fs::path folder = fs::temp_directory_path() /
                          textPath("pelk spawn 게임 " + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  const fs::path probe = folder / "spawn probe.exe";
  fs::copy_file(runningExecutable().parent_path() / "spawn_probe.exe", probe);
  const fs::path report = folder / "report";

  // A handle the program holds, inheritable, that is not one of the standard three.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE held = CreateEventW(&inheritable, TRUE, TRUE, nullptr);
  ASSERT_NE(held, nullptr);
  SetEnvironmentVariableW(L"PELK_PROBE_HELD",
                          std::to_wstring(reinterpret_cast<std::uintptr_t>(held)).c_str());
  SetEnvironmentVariableW(L"PELK_PROBE_REPORT", report.wstring().c_str());

  Pipe in, out, err;
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(in.write, "a line\n", 7, &written, nullptr));
  in.closeWrite();
  const HANDLE was[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                        GetStdHandle(STD_ERROR_HANDLE)};
  SetStdHandle(STD_INPUT_HANDLE, in.read);
  SetStdHandle(STD_OUTPUT_HANDLE, out.write);
  SetStdHandle(STD_ERROR_HANDLE, err.write);
  std::string why;
  const bool started = startDetached(probe, why);
  SetStdHandle(STD_INPUT_HANDLE, was[0]);
  SetStdHandle(STD_OUTPUT_HANDLE, was[1]);
  SetStdHandle(STD_ERROR_HANDLE, was[2]);
  in.closeRead();
  out.closeWrite();
  err.closeWrite();
  ASSERT_TRUE(started) << why;

  // Read to the end: the probe's copies close as it ends.
  EXPECT_EQ(out.readAll(), "probe: out\n");
  EXPECT_EQ(err.readAll(), "probe: err\n");
  waitFor([&] { return contents(report).ends_with("end\n"); });
  EXPECT_EQ(contents(report), "in a line\nend\n");
  EXPECT_EQ(WaitForSingleObject(held, 0), WAIT_OBJECT_0) << "the probe reset the event it holds";
  CloseHandle(held);
  // (the probe's file is in use until it has ended)
  EXPECT_TRUE(waitFor([&] {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return !fs::exists(folder, ec);
  }));
}

TEST(StartDetachedOnWindows, WhatCannotBeStartedIsRefusedWithTheReason) {
  const fs::path folder = fs::temp_directory_path();
  for (const fs::path& program : {folder / "pelk-no-such-program.exe", folder, fs::path()}) {
    SCOPED_TRACE(program.string());
    std::string why;
    EXPECT_FALSE(startDetached(program, why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace pelk
