// Where a program finds its pictures: beside itself, or in the installed layout relative to
// itself, and nowhere else.
#include "platform/datafolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a small folder tree in a scratch directory, asks findDataFolder where a program in one of
// its folders would find its pictures, and compares the answer as text. Each case names the
// folders that get a picture, the program's folder and the expected result, all relative to the
// scratch root. SetUp creates that root and TearDown deletes it, so no case sees another's files.
struct Case {
  const char* name;
  const char* what;
  std::vector<std::string> pictures;  // folders (under the fixture) that hold gamedata/images
  std::string exeFolder;
  std::string want;  // "" when nothing is found
};

class DataFolder : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place. The
    // unique name lets several test processes run at once.
    char tmpl[] = "/tmp/pelk-datafolder-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_P(DataFolder, Finds) {
  const Case& c = GetParam();
  // An installed game under the fixture's usr/local, as cmake --install lays it out, in every
  // case: only a program inside that layout may see it.
  std::vector<std::string> withPictures = c.pictures;
  withPictures.push_back("usr/local/share/pelk");
  for (const std::string& dir : withPictures) {
    // Opening an ofstream doesn't create missing folders, so they have to exist first. The
    // temporary stream closes at the end of its statement, so the file is written before the
    // search starts.
    fs::create_directories(root_ / dir / "gamedata/images");
    std::ofstream(root_ / dir / "gamedata/images/pelk.bmp") << "BM";
  }
  // Needed for cases such as "bare", where no picture has created the program's folder.
  fs::create_directories(root_ / c.exeFolder);
  fs::create_directories(root_ / "usr/local/games");
  // An empty want must stay empty, since joining it to root_ would give the root itself. The
  // comparison is textual, so for the installed case the result has to read usr/local/share/pelk
  // under the root; a path still holding games/../share would fail.
  const std::string want = c.want.empty() ? "" : (root_ / c.want).lexically_normal().string();
  EXPECT_EQ(pelk::findDataFolder(root_ / c.exeFolder), want) << c.what;
}

// The name field becomes the end of the test's name, as in Search/DataFolder.Finds/Installed, so
// it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Search, DataFolder,
    ::testing::Values(Case{"Installed",
                           "the installed program finds its own pictures",
                           {},
                           "usr/local/games",
                           "usr/local/share/pelk"},
                      Case{"PortableFolder",
                           "a portable folder (the build tree) finds the pictures beside it",
                           {"build"},
                           "build",
                           "build"},
                      Case{"BesideComesFirst",
                           "the pictures beside the program come before an installed layout",
                           {"opt/games"},
                           "opt/games",
                           "opt/games"},
                      Case{"OwnLayoutElsewhere",
                           "an installed layout of its own, elsewhere",
                           {"opt/share/pelk"},
                           "opt/games",
                           "opt/share/pelk"},
                      Case{"BareCopy",
                           "a copy without pictures finds none, whatever is installed",
                           {},
                           "bare",
                           ""},
                      Case{"BuildTreeSubfolder",
                           "the build tree's folder without its pictures finds none",
                           {},
                           "build/tests",
                           ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
