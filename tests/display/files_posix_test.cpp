// The files a POSIX system may hand the picture loader and the font that stay away from it, and
// what the game keeps open: the kinds of files only POSIX systems have, permissions that even a
// reader of its own files lacks, and descriptors a started program would inherit.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "display/text.h"
#include "support.h"

namespace pelk::testing {
namespace {

class PosixFiles : public HeadlessDisplay {
 protected:
  void SetUp() override {
    HeadlessDisplay::SetUp();
    setUpDisplay();
  }
  TempDir dir;
  std::string why;
};

Rgb pattern(int x, int y) {
  return Rgb{(x * 40) % 256, (y * 50) % 256, ((x + y) * 30) % 256};
}

TEST_F(PosixFiles, FilesThatAreNoPictureSayWhy) {
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"a FIFO", dir.file("fifo.bmp")},
      {"a device", "/dev/zero"},
  };
  ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(loadbitmap(dd, c.path, 1, 1, 1, {8192, 8192}, why));
    EXPECT_EQ(why, "일반 파일이 아닙니다");
  }
  const std::string path = dir.file("picture.bmp");
  writeBmp(path, 4, 4, pattern);
  if (geteuid() != 0) {  // root reads every file
    chmod(path.c_str(), 0);
    EXPECT_FALSE(loadbitmap(dd, path, 1, 1, 1, {8192, 8192}, why));
    EXPECT_EQ(why, "읽을 권한이 없습니다");
    chmod(path.c_str(), 0600);
  }
}

// Only regular files are read. A FIFO's open would wait for a writer: if the loader is still
// inside after a deadline, a writer is opened and closed to let it out, and the test fails.
TEST_F(PosixFiles, ReadsOnlyRegularFiles) {
  const std::string good = dir.file("good.bmp");
  writeBmp(good, 4, 4, pattern);
  ASSERT_TRUE(loadbitmap(dd, good, 1, 1, 1));
  const std::string fifo = dir.file("fifo.bmp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> returned{false}, waited{false};
  std::thread rescue([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    while (!returned) {
      waited = true;
      const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  EXPECT_FALSE(loadbitmap(dd, fifo, 1, 1, 1)) << "a FIFO";
  returned = true;
  rescue.join();
  EXPECT_FALSE(waited) << "the loader waited for a writer of the FIFO";

  // Even with a whole picture waiting in it, a FIFO is not a picture file.
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const int w = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(w, 0);
  ASSERT_EQ(::write(w, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_FALSE(loadbitmap(dd, fifo, 1, 1, 1)) << "a FIFO with a picture in it";
  ::close(w);
  EXPECT_FALSE(loadbitmap(dd, "/dev/zero", 1, 1, 1)) << "a device";

  // A link to a regular file is followed.
  ASSERT_EQ(::symlink(good.c_str(), dir.file("link.bmp").c_str()), 0);
  EXPECT_TRUE(loadbitmap(dd, dir.file("link.bmp"), 1, 1, 1));
}

// The font stays open while the game runs; a program the game starts (its relaunch) must not
// inherit it.
TEST_F(PosixFiles, FontFileIsClosedForProgramsStartedLater) {
  ASSERT_GT(text::size("COUNT").x, 0);
  const std::filesystem::path font = std::filesystem::canonical(text::fontFile());
  int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) != font) continue;
    ++open;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd << " of " << font;
  }
  EXPECT_EQ(open, 1);
}

}  // namespace
}  // namespace pelk::testing
