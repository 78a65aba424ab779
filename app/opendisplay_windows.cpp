// Why no display opened, on Windows: a desktop is always there, so only Qt's platform plugin
// can be missing (qwindows.dll in platforms\ beside the program).
#include <QString>

#include "app/opendisplay.h"

namespace pelk {

std::string whyNoDisplay() {
  return "Qt's Windows platform plugin (platforms\\qwindows.dll beside pelk.exe) did not load";
}

// Qt's Windows plugin ends the program on no lost connection of its own.
bool saysDisplayLost(const QString&) {
  return false;
}

std::string whyLostWhileOpening(const std::string& said) {
  return said;
}

std::string whyDisplayCannotWork() {
  return {};
}

std::shared_ptr<void> holdDisplay() {
  return {};
}

}  // namespace pelk
