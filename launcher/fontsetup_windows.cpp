// Windows: DirectWrite, which Qt's Windows platform asks for the fonts, has no configuration to
// read ahead.
#include "fontsetup.h"

namespace pelk {

FontSetup::FontSetup() = default;

FontSetup::~FontSetup() = default;

void FontSetup::wait() {}

}  // namespace pelk
