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

// Where a face has no bold, GDI thickens its regular one; but Wine's GDI thickens it by less than
// a pixel, which shows nowhere the text is drawn in black and white. A face may ask for black
// and white at small sizes even where the system smooths its texts in shades of grey (Baekmuk
// Gulim does below 17 pixels, the launcher's sizes), and then its bold texts came out regular.
// ClearType smooths every size; it is what Windows does anyway where ClearType is on, as it is
// by default. (Faces with a bold of their own are drawn as the system draws its texts: Wine
// draws NanumGothic's bold thinner in ClearType than in black and white.)
QFont::StyleStrategy thickenedBoldStrategy() {
  return QFont::PreferAntialias;
}

}  // namespace pelk
