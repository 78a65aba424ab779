// Releasing read file pages: what a mapping of a file that the process only reads gives back,
// and that nothing a write made its own is lost.
#include "process/filepages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelk {
namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
constexpr std::size_t kPages = 32;

// How many of the pages from `at` are mapped in this process now (/proc/self/pagemap).
std::size_t resident(const void* at, std::size_t pages) {
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<std::uint64_t> entries(pages);
  const auto first = reinterpret_cast<std::uintptr_t>(at) / kPage;
  const auto bytes = static_cast<ssize_t>(pages * sizeof(std::uint64_t));
  const bool read = ::pread(fd, entries.data(), static_cast<std::size_t>(bytes),
                            static_cast<off_t>(first * sizeof(std::uint64_t))) == bytes;
  ::close(fd);
  std::size_t n = 0;
  for (const std::uint64_t e : entries) n += read && (e >> 63) != 0;
  return n;
}

// A file of kPages pages, page i filled with the byte i + 1, and the mappings made of it.
class FilePages : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/pelk-filepages-XXXXXX";
    fd_ = ::mkstemp(name);
    ASSERT_GE(fd_, 0);
    path_ = name;  // kept while mapped: a deleted file's mapping is left alone
    std::vector<unsigned char> page(kPage);
    for (std::size_t i = 0; i < kPages; ++i) {
      page.assign(kPage, static_cast<unsigned char>(i + 1));
      ASSERT_EQ(::write(fd_, page.data(), kPage), static_cast<ssize_t>(kPage));
    }
  }
  void TearDown() override {
    for (void* m : maps_) ::munmap(m, kPages * kPage);
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  unsigned char* map(int prot, int flags, int fd) {
    void* m = ::mmap(nullptr, kPages * kPage, prot, flags, fd, 0);
    if (m == MAP_FAILED) return nullptr;
    maps_.push_back(m);
    return static_cast<unsigned char*>(m);
  }
  // Reads every page; the sum of their first bytes.
  static unsigned touch(const unsigned char* m) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kPages; ++i)
      sum += static_cast<const volatile unsigned char*>(m)[i * kPage];
    return sum;
  }
  static constexpr unsigned kSum = kPages * (kPages + 1) / 2;

  int fd_ = -1;
  std::string path_;
  std::vector<void*> maps_;
};

TEST_F(FilePages, ReadOnlyMappingsOfAFileAreReleasedAndReadBackUnchanged) {
  for (const int flags : {MAP_PRIVATE, MAP_SHARED}) {
    unsigned char* m = map(PROT_READ, flags, fd_);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(touch(m), kSum);
    ASSERT_EQ(resident(m, kPages), kPages);
    releaseFilePages();
    EXPECT_EQ(resident(m, kPages), 0u) << "flags " << flags;
    EXPECT_EQ(touch(m), kSum) << "flags " << flags;
    EXPECT_EQ(m[kPage * 7 + 100], 8);
  }
}

TEST_F(FilePages, PagesAWriteMadeItsOwnAreKept) {
  // As a library's relocated data: written through a private mapping, then made read-only.
  unsigned char* relocated = map(PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_);
  ASSERT_NE(relocated, nullptr);
  ASSERT_EQ(touch(relocated), kSum);
  relocated[kPage * 3] = 200;
  ASSERT_EQ(::mprotect(relocated, kPages * kPage, PROT_READ), 0);
  // Anonymous memory made read-only, and a writable private mapping only read so far.
  unsigned char* anonymous = map(PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
  ASSERT_NE(anonymous, nullptr);
  for (std::size_t i = 0; i < kPages; ++i) anonymous[i * kPage] = static_cast<unsigned char>(i + 1);
  ASSERT_EQ(::mprotect(anonymous, kPages * kPage, PROT_READ), 0);
  unsigned char* writable = map(PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_);
  ASSERT_NE(writable, nullptr);
  ASSERT_EQ(touch(writable), kSum);

  releaseFilePages();

  EXPECT_EQ(relocated[kPage * 3], 200);
  EXPECT_EQ(touch(relocated), kSum - 4 + 200);
  EXPECT_EQ(resident(relocated, kPages), kPages);
  EXPECT_EQ(touch(anonymous), kSum);
  EXPECT_EQ(resident(anonymous, kPages), kPages);
  EXPECT_EQ(resident(writable, kPages), kPages);
}

}  // namespace
}  // namespace pelk
