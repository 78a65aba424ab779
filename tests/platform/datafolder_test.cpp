// Where the game's pictures are found: beside the program or in the installed layout, never in
// the current directory.
#include "platform/datafolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pelk {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, FoundBesideTheProgramOrInstalledNeverInTheCurrentDirectory) {
  const fs::path root = fs::canonical(fs::temp_directory_path()) /
                        ("pelk-datafolder-test-" + std::to_string(getpid()));
  fs::remove_all(root);
  for (const char* folder : {"portable", "prefix/share/pelk", "prefix/games", "empty"}) {
    fs::create_directories(root / folder);
  }
  for (const char* folder : {"portable", "prefix/share/pelk"}) {
    fs::create_directories(root / folder / "gamedata/images");
    std::ofstream(root / folder / "gamedata/images/pelk.bmp") << "BM";
  }
  const fs::path before = fs::current_path();
  fs::current_path(root / "portable");  // a current directory that holds pictures
  // Where nothing beside the program holds them: whatever the build's installed folder gives.
  const std::string installed = findDataFolder(root / "empty");
  const struct {
    const char* what;
    fs::path exeFolder;
    std::string want;
  } cases[] = {
      {"beside the program", root / "portable", (root / "portable").lexically_normal().string()},
      {"the installed layout", root / "prefix/games",
       (root / "prefix/share/pelk").lexically_normal().string()},
      {"nothing beside it", root / "empty", installed},
      {"no program folder known", "", installed},
      {"a relative folder, the current directory", ".", installed},
      {"a relative folder below it", "gamedata/..", installed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(findDataFolder(c.exeFolder), c.want);
  }
  fs::current_path(before);
  fs::remove_all(root);
  EXPECT_NE(installed, (root / "portable").string());
}

}  // namespace
}  // namespace pelk
