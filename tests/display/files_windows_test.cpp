// The files Windows may hand the picture loader: devices and pipes, which are never read, and
// pictures in folders whose names are not ASCII, opened by their UTF-16 names.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>
// windows.h's RGB macro would stand for display/ddraw.h's RGB from here on.
#undef RGB

#include <filesystem>
#include <random>
#include <string>

#include "platform/datafolder.h"
#include "platform/pathtext.h"
#include "support.h"

namespace pelk::testing {
namespace {

class WindowsFiles : public HeadlessDisplay {
 protected:
  void SetUp() override {
    HeadlessDisplay::SetUp();
    setUpDisplay();
  }
  std::string why;
};

Rgb pattern(int x, int y) {
  return Rgb{(x * 40) % 256, (y * 50) % 256, ((x + y) * 30) % 256};
}

TEST_F(WindowsFiles, DevicesAndPipesAreNoPictures) {
  const std::wstring pipe =
      L"\\\\.\\pipe\\pelk-files-test-" + std::to_wstring(std::random_device{}());
  const HANDLE server =
      CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"the null device", "NUL"},
      {"a named pipe with a reader waiting", pathText(pipe)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(loadbitmap(dd, c.path, 1, 1, 1, {8192, 8192}, why));
    EXPECT_EQ(why, "일반 파일이 아닙니다");
  }
  CloseHandle(server);
}

// Folder names in any script: the game keeps them as UTF-8 and opens them by their UTF-16
// names, whatever the system's code page.
TEST_F(WindowsFiles, PicturesAndTheDataFolderInFoldersOfAnyName) {
  for (const char* name : {"pelk-게임", "pelk-café", "pelk-игра"}) {
    SCOPED_TRACE(name);
    TempDir dir(name);
    std::filesystem::create_directories(textPath(dir.file("gamedata/images")));
    const std::string picture = dir.file("gamedata/images/pelk.bmp");
    writeBmp(picture, 4, 4, pattern);
    EXPECT_TRUE(loadbitmap(dd, picture, 1, 1, 1, {8192, 8192}, why)) << why;
    EXPECT_EQ(textPath(findDataFolder(textPath(dir.path()))),
              textPath(dir.path()).lexically_normal());
  }
}

}  // namespace
}  // namespace pelk::testing
