// Releasing read file pages on Linux: every mapping of /proc/self/smaps that is a read-only
// mapping of a file and holds no anonymous page (none that a write made its own) is given
// MADV_DONTNEED, which on such a mapping only drops the process's page table entries: the next
// touch maps the page cache's page again, as after the kernel itself has reclaimed it.
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "filepages.h"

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

std::string readAll(const char* path) {
  std::string text;
  std::FILE* f = std::fopen(path, "re");
  if (f == nullptr) return text;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace

void releaseFilePages() {
  const std::string smaps = readAll("/proc/self/smaps");
  std::vector<Mapping> found;
  std::string_view rest = smaps;
  while (!rest.empty()) {
    const auto end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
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
  // Released once the whole list is read. Nothing on this thread maps or unmaps in between, and
  // the program's other threads (Qt's X connection reader) load no libraries.
  for (const Mapping& m : found) {
    if (!m.releasable || m.ownPages) continue;
    ::madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED);
  }
}

}  // namespace pelk
