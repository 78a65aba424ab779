// Windows: DirectWrite, which Qt's Windows platform asks for the fonts, has no configuration to
// read ahead; the Korean fonts are one of Windows' optional features.
#include "fontsetup.h"

namespace pelk {

FontSetup::FontSetup() = default;

FontSetup::~FontSetup() = default;

void FontSetup::wait() {}

const char* koreanFontAdvice() {
  return "add Korean Supplemental Fonts under Optional features in Windows' settings";
}

}  // namespace pelk
