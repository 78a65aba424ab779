// The recording's file, the half that is the same on every system: the whole text written, and
// the file put in place only once everything written is on the disk.
#include "app/recordfile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "replay/printable.h"

namespace pelk {

int writeAll(const char* data, std::size_t size,
             const std::function<std::ptrdiff_t(const char*, std::size_t)>& writeSome) {
  std::size_t done = 0;
  while (done < size) {
    const std::ptrdiff_t n = writeSome(data + done, size - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

RecordingFile::RecordingFile(std::string name) : name_(std::move(name)) {}

RecordingFile::~RecordingFile() {
  discard();
}

void RecordingFile::write(const std::string& text) {
  if (fd_ < 0 || writeError_ != 0) return;
  writeError_ = writeAll(text.data(), text.size(), [this](const char* data, std::size_t size) {
    return writeSome(data, size);
  });
}

bool RecordingFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = std::strerror(EBADF);
    return false;
  }
  int failed = writeError_;
  if (failed == 0) failed = flush();
  if (failed != 0) {
    discard();
    error = std::strerror(failed);
    return false;
  }
  if (putInPlace(error)) return true;
  discard();
  return false;
}

std::string RecordingFile::name() const {
  return printable(name_);
}

}  // namespace pelk
