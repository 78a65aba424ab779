#include "recordfile.h"

#include "tools/replayscript/printable.h"

namespace pelk {

RecordingFile::RecordingFile(const QString& name) : file_(name) {}

bool RecordingFile::open(std::string& error) {
  if (file_.open(QIODevice::WriteOnly)) return true;
  error = file_.errorString().toStdString();
  return false;
}

void RecordingFile::write(const std::string& text) {
  file_.write(text.data(), static_cast<qint64>(text.size()));
}

bool RecordingFile::commit(std::string& error) {
  if (file_.commit()) return true;
  error = file_.errorString().toStdString();
  return false;
}

void RecordingFile::discard() {
  file_.cancelWriting();
  file_.commit();  // after cancelWriting: removes the temporary file
}

std::string RecordingFile::name() const {
  return printable(file_.fileName().toStdString());
}

}  // namespace pelk
