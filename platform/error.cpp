#include "error.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace pelk {
namespace {

std::atomic<int> status{0};

}  // namespace

void fail(std::string_view what, std::string_view why) {
  std::string text(what);
  if (!why.empty()) text.append(": ").append(why);
  throw PlatformError(text);
}

void warn(std::string_view line) {
  std::string text = "pelk: ";
  text.append(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void setExitStatus(int to) {
  status.store(to);
}

int exitStatus() {
  return status.load();
}

}  // namespace pelk
