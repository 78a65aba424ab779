#pragma once
// The file of `pelk --record FILE`: written into a temporary file beside it and renamed over it
// once whole (QSaveFile), so that an end that writes nothing (a crash, SIGKILL) never leaves
// half a recording under its name.
#include <QSaveFile>
#include <QString>
#include <string>

#include "record/recorder.h"

namespace pelk {

class RecordingFile : public RecordingSink {
 public:
  explicit RecordingFile(const QString& name);
  // Creates the temporary file; false, with the reason in `error`, when it cannot.
  bool open(std::string& error);

  void write(const std::string& text) override;
  bool commit(std::string& error) override;
  void discard() override;
  std::string name() const override;  // made safe to print

 private:
  QSaveFile file_;
};

// Writes the recording when the program is about to end at once on the loss of its display
// connection (recordfile_x11.cpp: Xlib's handler for a connection that is gone, chained before
// the desktop's). Call once the game window is made: the desktop sets its own handler then.
void recordOnDisplayLoss(Recorder& recorder);

}  // namespace pelk
