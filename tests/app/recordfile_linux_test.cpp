// The file of `pelk --record FILE` on Linux: a name that is not a regular file is refused and
// left as it was; a symbolic link stays one, and the file it leads to gets the recording, whole;
// a recording that cannot be written whole leaves the old one as it was; writes cut short or
// interrupted go on; a file system without unnamed files gets a named file beside the recording.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

// The write loop, shown a system whose writes stop short and are interrupted: everything is
// written, in order, and a failure other than an interrupt ends it with its errno.
TEST(WriteAll, GoesOnAfterShortAndInterruptedWritesAndStopsAtAFailure) {
  struct Step {
    std::ptrdiff_t wrote;  // at most this many bytes (-1: fails with `error`)
    int error;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;  // what the system does, call by call
    int status;               // writeAll's answer
    std::string written;      // what reached the file
    std::size_t calls;        // how many times the system was asked
  } cases[] = {
      {"at once", {{10, 0}}, 0, "0123456789", 1},
      {"short writes", {{3, 0}, {0, 0}, {4, 0}, {10, 0}}, 0, "0123456789", 4},
      {"interrupted before and between",
       {{-1, EINTR}, {5, 0}, {-1, EINTR}, {10, 0}},
       0,
       "0123456789",
       4},
      {"a full disk after a part", {{4, 0}, {-1, ENOSPC}, {10, 0}}, ENOSPC, "0123", 2},
      {"interrupted, then a failure", {{-1, EINTR}, {-1, EIO}}, EIO, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string written;
    std::size_t calls = 0;
    const std::string text = "0123456789";
    const int status = writeAll(text.data(), text.size(), [&](const char* data, std::size_t size) {
      const Step step = calls < c.steps.size() ? c.steps[calls] : Step{-1, EBADF};
      ++calls;
      if (step.wrote < 0) {
        errno = step.error;
        return std::ptrdiff_t{-1};
      }
      const std::size_t n = std::min(size, static_cast<std::size_t>(step.wrote));
      written.append(data, n);
      return static_cast<std::ptrdiff_t>(n);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(calls, c.calls);
  }
}

// In a child process whose system refuses unnamed files with `refusal` (a seccomp filter: the
// kernel answers every open with O_TMPFILE so, as a file system without them does), records
// "new\n" into `name`. The exit status: 0 recorded, with a file of its own beside the
// recording while it was written; 1 refused at the open with `why` in its error; 2 otherwise.
int recordWithoutUnnamedFiles(const std::string& name, int refusal, const std::string& why,
                              const Folder& folder) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    ::_exit(77);
#endif
    constexpr std::uint32_t kTmpfile = __O_TMPFILE;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the flags
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kTmpfile),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kTmpfile, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(refusal) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
      ::_exit(3);
    }
    RecordingFile file(name);
    std::string error;
    if (!file.open(error)) ::_exit(error.find(why) != std::string::npos ? 1 : 2);
    // A named file of its own beside the recording, while it is written.
    const bool beside = folder.names().size() == 2;
    file.write("new\n");
    ::_exit(file.commit(error) && beside ? 0 : 2);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Where the file system has no unnamed files (O_TMPFILE refused, each way a kernel or a file
// system refuses it), the recording is written into a named file beside it, as readable as any
// file made there, and put in place; another refusal is the open's reason, and leaves nothing.
TEST(RecordingFile, WithoutUnnamedFilesWritesANamedOneBeside) {
  const struct {
    const char* what;
    int refusal;
    int status;       // recordWithoutUnnamedFiles's
    const char* why;  // the open's error, where it is refused
  } cases[] = {
      {"a file system without them", EOPNOTSUPP, 0, ""},
      {"a kernel without them", EISDIR, 0, ""},
      {"flags the kernel does not know", EINVAL, 0, ""},
      {"a folder it may not write", EACCES, 1, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    writeFile(folder / "game.rec", "old\n");
    const mode_t mask = ::umask(022);
    const int status = recordWithoutUnnamedFiles(folder / "game.rec", c.refusal, c.why, folder);
    ::umask(mask);
    if (status == 77) GTEST_SKIP() << "no seccomp filter for this machine";
    ASSERT_NE(status, 3) << "the system took no seccomp filter";
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(contents(folder / "game.rec"), c.status == 0 ? "new\n" : "old\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"game.rec"});
    struct stat st {};
    ASSERT_EQ(::stat((folder / "game.rec").c_str(), &st), 0);
    if (c.status == 0) {
      EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
  }
}

}  // namespace
}  // namespace pelk
