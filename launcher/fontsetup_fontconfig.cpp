// The font configuration on fontconfig systems: FcInit loads it once for the process, and Qt's
// own FcInit then finds it loaded.
#include <fontconfig/fontconfig.h>

#include <system_error>

#include "fontsetup.h"

namespace pelk {

FontSetup::FontSetup() {
  try {
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread to be had: Qt reads the configuration itself when it needs it.
  }
}

FontSetup::~FontSetup() {
  wait();
}

void FontSetup::wait() {
  if (thread_.joinable()) thread_.join();
}

const char* koreanFontAdvice() {
  return "install fonts-nanum and fonts-baekmuk";
}

// Qt thickens a regular face itself, however the texts are smoothed.
QFont::StyleStrategy thickenedBoldStrategy() {
  return QFont::PreferDefault;
}

}  // namespace pelk
