// Why no display opened, on Windows: a desktop is always there, so only Qt's platform plugin
// can be missing (qwindows.dll in platforms\ beside the program).
#include "app/opendisplay.h"

namespace pelk {

std::string whyNoDisplay() {
  return "Qt's Windows platform plugin (platforms\\qwindows.dll beside pelk.exe) did not load";
}

}  // namespace pelk
