// Releasing read file pages on Linux: every mapping of /proc/self/smaps that is a read-only
// mapping of a file and holds no anonymous page (none that a write made its own) is given
// MADV_DONTNEED, which on such a mapping only drops the process's page table entries: the next
// touch maps the page cache's page again, as after the kernel itself has reclaimed it.
#include <sys/mman.h>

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
  bool ownPages = false;    // holds anonymous pages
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

bool parseNumber(std::string_view text, std::uintptr_t& out, int base) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// "start-end perms offset dev inode [path]": a mapping's first line in smaps.
bool parseHeader(std::string_view line, Mapping& m) {
  const std::string_view range = word(line), perms = word(line);
  word(line);  // offset
  word(line);  // device
  const std::string_view inode = word(line);
  const auto dash = range.find('-');
  if (inode.empty() || dash == std::string_view::npos || perms.size() != 4) return false;
  if (!parseNumber(range.substr(0, dash), m.start, 16) ||
      !parseNumber(range.substr(dash + 1), m.end, 16) || m.end <= m.start) {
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
  m.ownPages = false;
  return true;
}

}  // namespace

void releaseFilePages() {
  // Read a line at a time: the whole of smaps runs to hundreds of kB, which would raise the very
  // peak this lowers.
  std::FILE* smaps = std::fopen("/proc/self/smaps", "re");
  if (smaps == nullptr) return;
  std::vector<Mapping> found;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  for (ssize_t n; (n = ::getline(&buffer, &capacity, smaps)) > 0;) {
    std::string_view line(buffer, static_cast<std::size_t>(n));
    if (line.back() == '\n') line.remove_suffix(1);
    Mapping next;
    if (line.substr(0, 10) == "Anonymous:") {
      line.remove_prefix(10);
      std::uintptr_t kb = 0;
      if (!found.empty()) found.back().ownPages = !parseNumber(word(line), kb, 10) || kb != 0;
    } else if (parseHeader(line, next)) {
      next.ownPages = true;  // until its Anonymous line says otherwise
      found.push_back(next);
    }
  }
  std::free(buffer);
  std::fclose(smaps);
  // Released once the whole list is read. Nothing on this thread maps or unmaps in between, and
  // the program's other threads (Qt's X connection reader) load no libraries.
  for (const Mapping& m : found) {
    if (!m.releasable || m.ownPages) continue;
    // The addresses come from the kernel as text.
    void* start = reinterpret_cast<void*>(m.start);  // NOLINT(performance-no-int-to-ptr)
    ::madvise(start, m.end - m.start, MADV_DONTNEED);
  }
}

}  // namespace pelk
