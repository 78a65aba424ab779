#pragma once
// The system's font configuration, read beside the start of the application object, what to
// install where it has no Korean font, and how the launcher's bold texts are drawn.
#include <QFont>
#include <thread>

namespace pelk {

// Reading the font configuration (its files and the caches of every font folder) is a good part
// of the launcher's start, and Qt does it only when the first text is laid out. Made before the
// application object, this reads it on a thread of its own meanwhile; wait() before the first
// text. Where the system has no such configuration to read, it does nothing.
class FontSetup {
 public:
  FontSetup();
  ~FontSetup();
  FontSetup(const FontSetup&) = delete;
  FontSetup& operator=(const FontSetup&) = delete;

  void wait();

 private:
  std::thread thread_;
};

// What to install where no font has the launcher's Korean letters: the end of the warning
// (fontsetup_*.cpp: the packages of the system, or its own fonts).
const char* koreanFontAdvice();

// The style strategy of the launcher's bold texts where no face with a bold of its own has their
// letters, so that the regular face that the system thickens comes out bold.
QFont::StyleStrategy thickenedBoldStrategy();

}  // namespace pelk
