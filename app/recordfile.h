#pragma once
// The file of `pelk --record FILE`: written into a temporary file beside it and put under its
// name once whole, so that an end that writes nothing (a crash, SIGKILL) never leaves half a
// recording, or anything else, behind. The name is bytes, as the system takes it (a Latin-1
// name on a UTF-8 system included). A name that is a symbolic link stays one: the file it leads
// to gets the recording. A name that is a folder or a special file (a device, a fifo, a socket)
// is refused.
#include <cstddef>
#include <functional>
#include <string>

#include "record/recorder.h"

namespace pelk {

class RecordingFile : public RecordingSink {
 public:
  explicit RecordingFile(std::string name);
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Creates the temporary file; false, with the reason in `error`, when it cannot.
  bool open(std::string& error);

  void write(const std::string& text) override;
  bool commit(std::string& error) override;
  void discard() override;
  std::string name() const override;  // made safe to print

 private:
  // The system's half (recordfile_linux.cpp, recordfile_windows.cpp). writeSome writes some of
  // the `size` bytes at `data` and returns how many, or -1 with errno set; flush puts what was
  // written onto the disk and returns 0 or the errno of its failure; putInPlace puts the whole
  // file under the recording's name and closes it, or says why not in `error` (the file is then
  // discarded).
  std::ptrdiff_t writeSome(const char* data, std::size_t size);
  int flush();
  bool putInPlace(std::string& error);

  std::string name_;
  std::string target_;     // the file the recording replaces: name_, or where its links lead
  std::string temporary_;  // the temporary file's name; empty while it has none
  int fd_ = -1;
  int writeError_ = 0;  // errno of the first write that failed
};

// Hands the `size` bytes at `data` to `writeSome` (which writes some of them and returns how
// many, or -1 with errno set) until all are written, and again after a call an interrupt cut
// short (EINTR). 0 once all are written; otherwise the errno of the first failure, after which
// nothing more is tried.
int writeAll(const char* data, std::size_t size,
             const std::function<std::ptrdiff_t(const char*, std::size_t)>& writeSome);

}  // namespace pelk
