// The file of `pelk --record FILE` on Windows: put under its name only once whole, replacing what
// was there; discarded, refused, or with the program ended at once half way, it leaves the folder
// as it was. Started as
//
//   recordfile_test --end-at-once FILE
//
// it is that program: it writes half a recording into FILE and ends at once, as Task Manager's
// End task ends a program.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h's RGB macro would stand for display/ddraw.h's RGB from here on.
#undef RGB

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "app/recordfile.h"
#include "platform/pathtext.h"

namespace pelk {
namespace {

namespace fs = std::filesystem;

constexpr UINT kEndedAtOnce = 3;

// A folder of its own under the system's temporary folder, with a name that is not ASCII.
class Folder {
 public:
  Folder()
      : path_(fs::temp_directory_path() /
              textPath("pelk-기록-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The game's text for the file `name` in the folder.
  std::string file(const std::string& name) const { return pathText(path_ / textPath(name)); }
  // The names in the folder, as the game's text.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(path_)) {
      found.insert(pathText(e.path().filename()));
    }
    return found;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string contents(const std::string& file) {
  std::ifstream in(textPath(file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put(const std::string& file, const std::string& text) {
  std::ofstream(textPath(file), std::ios::binary) << text;
}

TEST(RecordingFileOnWindows, CommittedItIsTheRecordingAndNothingElseIsLeft) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "over an older recording" : "a new recording");
    Folder folder;
    const std::string name = folder.file("게임.rec");
    if (replacing) put(name, "an older recording\n");
    RecordingFile file(name);
    std::string error;
    ASSERT_TRUE(file.open(error)) << error;
    file.write("passes 2\n");
    file.write(std::string(70000, 'k') + "\n");
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(contents(name), "passes 2\n" + std::string(70000, 'k') + "\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"게임.rec"});
  }
}

TEST(RecordingFileOnWindows, DiscardedItLeavesTheFolderAsItWas) {
  for (const bool byDiscard : {true, false}) {
    SCOPED_TRACE(byDiscard ? "discard()" : "destroyed without a commit");
    Folder folder;
    const std::string name = folder.file("게임.rec");
    put(name, "an older recording\n");
    {
      RecordingFile file(name);
      std::string error;
      ASSERT_TRUE(file.open(error)) << error;
      file.write("passes 2\n");
      if (byDiscard) file.discard();
    }
    EXPECT_EQ(contents(name), "an older recording\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"게임.rec"});
  }
}

TEST(RecordingFileOnWindows, RefusesWhatCannotBeARecording) {
  Folder folder;
  fs::create_directory(folder.path() / "a folder");
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"a folder", folder.file("a folder")},
      {"a file in a folder that is not there", folder.file("missing/x.rec")},
      {"text that is not UTF-8", folder.file("x") + "\xff.rec"},
      {"no name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingFile file(c.name);
    std::string error;
    EXPECT_FALSE(file.open(error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder.names(), std::set<std::string>{"a folder"});
  }
}

// The system ends the program at once with its file open and half written: nothing of it stays.
TEST(RecordingFileOnWindows, AProgramEndedAtOnceLeavesNothingBehind) {
  Folder folder;
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  ASSERT_FALSE(self.empty());
  std::wstring command =
      L"\"" + self + L"\" --end-at-once \"" + textPath(folder.file("게임.rec")).wstring() + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &start, &child))
      << GetLastError();
  CloseHandle(child.hThread);
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 0;
  EXPECT_TRUE(GetExitCodeProcess(child.hProcess, &status));
  CloseHandle(child.hProcess);
  ASSERT_EQ(status, kEndedAtOnce) << "the program did not get as far as its end";
  // The system takes back an ended program's files as it ends; waited for, with a deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!folder.names().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(folder.names(), std::set<std::string>{});
}

// The program of the case above.
int endAtOnce(const std::string& name) {
  RecordingFile file(name);
  std::string error;
  if (!file.open(error)) {
    std::fprintf(stderr, "cannot open %s: %s\n", name.c_str(), error.c_str());
    return 1;
  }
  file.write("passes 2\n");
  TerminateProcess(GetCurrentProcess(), kEndedAtOnce);
  return 1;  // not reached
}

}  // namespace
}  // namespace pelk

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--end-at-once") return pelk::endAtOnce(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
