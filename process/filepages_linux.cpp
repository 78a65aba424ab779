// Releasing read file pages on Linux: every mapping of /proc/self/maps that is a read-only
// mapping of a file, holds pages and holds no anonymous page (none that a write made its own, as
// /proc/self/pagemap tells page by page) is given MADV_DONTNEED, which on such a mapping only
// drops the process's page table entries: the next touch maps the page cache's page again, as
// after the kernel itself has reclaimed it. (maps and pagemap cost a fraction of what smaps does,
// which walks and sums every mapping's pages, writable and anonymous ones too, as text.)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "process/filepages.h"

namespace pelk {
namespace {

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool releasable = false;  // read-only, of a file
};

// The next blank-separated word of `line`, taken off its front.
std::string_view word(std::string_view& line) {
  const auto from = line.find_first_not_of(' ');
  if (from == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(from);
  const auto to = std::min(line.find(' '), line.size());
  const std::string_view w = line.substr(0, to);
  line.remove_prefix(to);
  return w;
}

// A whole hexadecimal number.
bool parseHex(std::string_view text, std::uintptr_t& out) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// "start-end perms offset dev inode [path]": a line of maps.
bool parseHeader(std::string_view line, Mapping& m) {
  const std::string_view range = word(line), perms = word(line);
  word(line);  // offset
  word(line);  // device
  const std::string_view inode = word(line);
  const auto dash = range.find('-');
  if (inode.empty() || dash == std::string_view::npos || perms.size() != 4) return false;
  if (!parseHex(range.substr(0, dash), m.start) || !parseHex(range.substr(dash + 1), m.end) ||
      m.end <= m.start) {
    return false;
  }
  const auto from = line.find_first_not_of(' ');
  const std::string_view path = from == std::string_view::npos ? "" : line.substr(from);
  const bool readOnly = perms[0] == 'r' && perms[1] == '-';
  // A file of the file system: not [heap] or [stack], not anonymous, not a file since deleted
  // (a memfd or a shared memory segment); devices may map anything.
  const bool file = path.size() > 1 && path.front() == '/' && path.substr(0, 5) != "/dev/" &&
                    path.find(" (deleted)") == std::string_view::npos;
  m.releasable = readOnly && file;
  return true;
}

// Whether [m.start, m.end) holds pages of the file and no page of its own: a page whose
// pagemap entry is present and not a file's, or in swap (bits 63, 61 and 62).
bool onlyFilePages(int pagemap, const Mapping& m, std::uintptr_t pageSize) {
  std::uint64_t entries[512];
  bool any = false;
  for (std::uintptr_t page = m.start / pageSize; page < m.end / pageSize;) {
    const std::uintptr_t n = std::min<std::uintptr_t>(std::size(entries), m.end / pageSize - page);
    const auto bytes = static_cast<ssize_t>(n * sizeof entries[0]);
    if (::pread(pagemap, entries, static_cast<std::size_t>(bytes),
                static_cast<off_t>(page * sizeof entries[0])) != bytes) {
      return false;
    }
    for (std::uintptr_t i = 0; i < n; ++i) {
      const std::uint64_t e = entries[i];
      const bool present = (e >> 63) & 1, swapped = (e >> 62) & 1, fileOrShared = (e >> 61) & 1;
      if (swapped || (present && !fileOrShared)) return false;
      any = any || present;
    }
    page += n;
  }
  return any;
}

}  // namespace

void releaseFilePages() {
  // Read a line at a time: the whole of maps runs to tens of kB, which would raise the very peak
  // this lowers.
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return;
  std::vector<Mapping> found;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  for (ssize_t n; (n = ::getline(&buffer, &capacity, maps)) > 0;) {
    std::string_view line(buffer, static_cast<std::size_t>(n));
    if (line.back() == '\n') line.remove_suffix(1);
    Mapping next;
    if (parseHeader(line, next) && next.releasable) found.push_back(next);
  }
  std::free(buffer);
  std::fclose(maps);
  const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return;
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Released once the whole list is read. Nothing on this thread maps or unmaps in between, and
  // the program's other threads (Qt's X connection reader) load no libraries.
  for (const Mapping& m : found) {
    if (!onlyFilePages(pagemap, m, pageSize)) continue;
    // The addresses come from the kernel as text.
    void* start = reinterpret_cast<void*>(m.start);  // NOLINT(performance-no-int-to-ptr)
    ::madvise(start, m.end - m.start, MADV_DONTNEED);
  }
  ::close(pagemap);
}

}  // namespace pelk
