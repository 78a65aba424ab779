/*
 * Opens a recording so that it can be checked whole and then read again from its start, even when
 * the source cannot seek, as with a pipe. Consumers read through in_, whose buffer is switched
 * underneath them: open() points it at the file or at a buffer that also fills a temporary copy,
 * and check() either seeks the file back or switches to reading that copy. A source that cannot
 * seek must be opened with `twice` for check() to succeed.
 */
#include "recordinginput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/pathtext.h"

namespace pelk {
namespace {

std::string reason(int error) {
  return std::strerror(error);
}

}  // namespace

// Reads the file, and writes into the copy every byte it hands on.
class RecordingInput::Copying : public std::streambuf {
 public:
  Copying(std::streambuf& from, std::FILE* to) : from_(from), to_(to) {}

 protected:
  // Runs only when the buffer is used up, so each block enters the copy once, before its bytes are
  // handed on.
  int_type underflow() override {
    // A read that fails throws std::ios_base::failure, which the script's reader reports.
    const std::streamsize n = from_.sgetn(buffer_, sizeof buffer_);
    if (n <= 0) return traits_type::eof();
    if (std::fwrite(buffer_, 1, static_cast<std::size_t>(n), to_) != static_cast<std::size_t>(n)) {
      throw ScriptError("cannot keep a copy of it to play: " + reason(errno));
    }
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::streambuf& from_;
  std::FILE* to_;
  char buffer_[8192];
};

// Reads the copy back from its C stream (any C++ library's; not a GNU extension's).
class RecordingInput::Copy : public std::streambuf {
 public:
  explicit Copy(std::FILE* from) : from_(from) {}

 protected:
  int_type underflow() override {
    const std::size_t n = std::fread(buffer_, 1, sizeof buffer_, from_);
    if (n == 0) {
      // fread returns 0 both at the end and on an error; only ferror tells them apart.
      if (std::ferror(from_) != 0) throw ScriptError("cannot read its copy: " + reason(errno));
      return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::FILE* from_;
  char buffer_[8192];
};

RecordingInput::RecordingInput() : in_(nullptr) {}

RecordingInput::~RecordingInput() {
  // Detached first, then the buffer goes, and the C stream it points to is closed last.
  in_.rdbuf(nullptr);
  read_.reset();
  if (copy_ != nullptr) std::fclose(copy_);
}

bool RecordingInput::open(const std::string& name, std::string& error, bool twice) {
  const std::filesystem::path path = textPath(name);
  std::error_code ec;
  // Some systems let a directory be opened and fail only when it is read.
  if (std::filesystem::is_directory(path, ec)) {
    error = reason(EISDIR);
    return false;
  }
  // The stream need not set errno on failure, so a stale value is cleared and ENOENT stands in for
  // none.
  errno = 0;
  file_.open(path, std::ios::binary);
  if (!file_) {
    error = reason(errno != 0 ? errno : ENOENT);
    return false;
  }
  const bool rewinds =
      file_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in) != std::streampos(-1);
  if (twice && !rewinds) {
    copy_ = std::tmpfile();
    if (copy_ == nullptr) {
      error = "no temporary file to keep a copy of it to play: " + reason(errno);
      return false;
    }
    read_ = std::make_unique<Copying>(*file_.rdbuf(), copy_);
  }
  in_.rdbuf(read_ ? read_.get() : file_.rdbuf());
  return true;
}

RecordingEnd RecordingInput::check() {
  // Returns only after finding nothing past the frame line, so the copy is complete by then.
  const RecordingEnd end = checkRecording(in_);
  if (copy_ == nullptr) {
    if (file_.rdbuf()->pubseekpos(0, std::ios::in) != std::streampos(0)) {
      throw ScriptError("cannot be read again from its start: " + reason(errno));
    }
  } else {
    // C requires a flush or reposition between writing a stream and reading it.
    if (std::fflush(copy_) != 0 || std::fseek(copy_, 0, SEEK_SET) != 0) {
      throw ScriptError("cannot keep a copy of it to play: " + reason(errno));
    }
    // This destroys the buffer in_ still points to; nothing may read in_ until it is switched
    // below.
    read_ = std::make_unique<Copy>(copy_);
    file_.close();
  }
  in_.rdbuf(read_ ? read_.get() : file_.rdbuf());
  in_.clear();
  return end;
}

}  // namespace pelk
