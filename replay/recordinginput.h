#pragma once
// A recording's file, opened once and read twice: checked whole before any of its game is
// played, then played from its start. A file that cannot go back to its start (a fifo, a pipe,
// standard input) is copied into a temporary file of the program's own as it is checked, and the
// copy is played, so that it is read only once.
#include <cstdio>
#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "recording.h"

namespace pelk {

class RecordingInput {
 public:
  RecordingInput();
  ~RecordingInput();
  RecordingInput(const RecordingInput&) = delete;
  RecordingInput& operator=(const RecordingInput&) = delete;

  // Opens `name`, the game's text for a file's name (platform/pathtext.h); false, with the
  // reason in `error`, for a folder or a file that cannot be opened. Opened to be read once
  // (`twice` false: a replay script), it is never copied.
  bool open(const std::string& name, std::string& error, bool twice = true);

  // Reads the recording whole (checkRecording) and returns its trailer; throws ScriptError at
  // its first fault, a read that fails included. Then stream() reads it again from its start.
  RecordingEnd check();
  std::istream& stream() { return in_; }

 private:
  class Copying;
  class Copy;

  std::ifstream file_;
  std::FILE* copy_ = nullptr;             // the temporary copy of a file that cannot go back
  std::unique_ptr<std::streambuf> read_;  // what in_ reads: the file, or the copy
  std::istream in_;
};

}  // namespace pelk
