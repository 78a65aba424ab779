#pragma once
// Everything this process writes to its stderr while a StderrCapture lives, for a look
// afterwards: text() ends the capture and returns what was written.
#include <unistd.h>

#include <QByteArray>
#include <cstdio>

namespace pelk::testing {

class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    file_ = std::tmpfile();
    ::dup2(::fileno(file_), 2);
  }
  ~StderrCapture() {
    restore();
    std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  QByteArray text() {
    restore();
    std::rewind(file_);
    QByteArray all;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) {
      all.append(buf, static_cast<qsizetype>(n));
    }
    return all;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

}  // namespace pelk::testing
