// The file of `pelk --record FILE` on Linux: a name that is not a regular file is refused and
// left as it was; a symbolic link stays one, and the file it leads to gets the recording, whole;
// a recording that cannot be written whole leaves the old one as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/recordfile.h"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// A folder of its own, removed at the end.
class Folder {
 public:
  Folder() {
    std::string name = (fs::temp_directory_path() / "pelk-recordfile-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Every name in the folder and in its folder sub, relative to it.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const fs::path& folder : {path_, path_ / "sub"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(folder, ec)) {
        found.insert(e.path().lexically_relative(path_).string());
      }
    }
    return found;
  }

 private:
  fs::path path_;
};

std::string contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

mode_t kindOf(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return 0;
  return st.st_mode & S_IFMT;
}

void makeSocket(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(name.size(), sizeof address.sun_path);
  name.copy(address.sun_path, name.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Records `text` into `name`: true once it is in place.
bool record(const std::string& name, const std::string& text, std::string& error) {
  RecordingFile file(name);
  if (!file.open(error)) return false;
  file.write(text);
  return file.commit(error);
}

TEST(RecordingFile, RefusesWhatIsNotARegularFileAndLeavesIt) {
  const struct {
    const char* what;
    const char* name;   // in the folder; "/dev/null" is the system's own
    mode_t kind;        // what the name is, before and after
    const char* error;  // the refusal says
  } cases[] = {
      {"a fifo", "fifo", S_IFIFO, "a fifo, not a regular file"},
      {"a socket", "socket", S_IFSOCK, "a socket, not a regular file"},
      {"a character device", "/dev/null", S_IFCHR, "a character device, not a regular file"},
      {"a folder", "folder", S_IFDIR, "Is a directory"},
      {"a link to a fifo", "to-fifo", S_IFLNK, "a fifo, not a regular file"},
      {"a link to a link to the null device", "to-to-null", S_IFLNK, "a character device"},
      {"a link to itself", "loop", S_IFLNK, "Too many levels of symbolic links"},
      {"a pipe's descriptor", "", S_IFLNK, "a fifo, not a regular file"},
  };
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string pipeName = "/proc/self/fd/" + std::to_string(ends[1]);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    makeSocket(folder / "socket");
    fs::create_directory(folder / "folder");
    fs::create_symlink("fifo", folder / "to-fifo");
    fs::create_symlink("/dev/null", folder / "to-null");
    fs::create_symlink(folder / "to-null", folder / "to-to-null");
    fs::create_symlink("loop", folder / "loop");
    const std::set<std::string> before = folder.names();
    const std::string name = c.name[0] == '\0'  ? pipeName
                             : c.name[0] == '/' ? c.name
                                                : folder / c.name;

    // Only opened: a recording that were let through is never put in place of the system's
    // /dev/null, even by a program that fails this test as root.
    RecordingFile file(name);
    std::string error;
    EXPECT_FALSE(file.open(error));
    file.discard();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(kindOf(name), c.kind);
    EXPECT_EQ(folder.names(), before);  // nothing left beside it
  }
  EXPECT_EQ(kindOf("/dev/null"), S_IFCHR);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(RecordingFile, WritesThroughSymbolicLinksAndKeepsThem) {
  const struct {
    const char* what;
    const char* name;    // what is recorded into
    const char* target;  // the file that gets the recording
  } cases[] = {
      {"a plain name", "game.rec", "game.rec"},
      {"an existing file", "old.rec", "old.rec"},
      {"a link to a file", "link", "old.rec"},
      {"a dangling link", "dangling", "sub/new.rec"},
      {"a chain into another folder", "chain", "sub/old.rec"},
      {"a relative link read from its own folder", "sub/relative", "sub/old.rec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    fs::create_directory(folder / "sub");
    writeFile(folder / "old.rec", "old\n");
    writeFile(folder / "sub/old.rec", "old\n");
    fs::create_symlink("old.rec", folder / "link");
    fs::create_symlink(folder / "sub/new.rec", folder / "dangling");
    fs::create_symlink("sub/middle", folder / "chain");
    fs::create_symlink(folder / "sub/old.rec", folder / "sub/middle");
    fs::create_symlink("old.rec", folder / "sub/relative");
    std::set<std::string> after = folder.names();
    after.insert(c.target);
    const std::set<std::string> links = {"link", "dangling", "chain", "sub/middle", "sub/relative"};

    std::string error;
    ASSERT_TRUE(record(folder / c.name, "recording 1\n", error)) << error;
    EXPECT_EQ(contents(folder / c.target), "recording 1\n");
    EXPECT_EQ(kindOf(folder / c.target), S_IFREG);
    for (const std::string& link : links) EXPECT_EQ(kindOf(folder / link), S_IFLNK) << link;
    EXPECT_EQ(folder.names(), after);  // no temporary file left, in either folder
    for (const std::string untouched : {"old.rec", "sub/old.rec"}) {
      if (untouched != c.target) {
        EXPECT_EQ(contents(folder / untouched), "old\n");
      }
    }
  }
}

// A fifo that takes the recording's place while the game is recorded is not replaced either.
TEST(RecordingFile, RefusesASpecialFileThatTookItsPlace) {
  Folder folder;
  writeFile(folder / "game.rec", "old\n");
  RecordingFile file(folder / "game.rec");
  std::string error;
  ASSERT_TRUE(file.open(error)) << error;
  file.write("recording 1\n");
  fs::remove(folder / "game.rec");
  ASSERT_EQ(::mkfifo((folder / "game.rec").c_str(), 0600), 0);
  EXPECT_FALSE(file.commit(error));
  EXPECT_EQ(error, "a fifo, not a regular file");
  EXPECT_EQ(kindOf(folder / "game.rec"), S_IFIFO);
  EXPECT_EQ(folder.names(), std::set<std::string>{"game.rec"});
}

// A recording larger than the process may write (as on a full disk) is not put in place: the old
// one stays whole, and the reason is the write's.
TEST(RecordingFile, AWriteThatFailsKeepsTheOldRecording) {
  Folder folder;
  writeFile(folder / "game.rec", "old\n");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto xfsz = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = record(folder / "game.rec", std::string(10000, 'x'), error);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, xfsz);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(contents(folder / "game.rec"), "old\n");
  EXPECT_EQ(folder.names(), std::set<std::string>{"game.rec"});
}

}  // namespace
}  // namespace pelk
