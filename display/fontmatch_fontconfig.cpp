// The game's face found through fontconfig, on systems that have it.
#include <fontconfig/fontconfig.h>

#include "textfont.h"

namespace pelk::text {

// Asks fontconfig for the nearest match to a bold sans-serif pattern and returns its file path, or
// an empty string if none is found.
const char kFontSource[] = "fontconfig";

std::string findFont(bool& isBold) {
  std::string file;
  isBold = false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:bold"));
  if (pattern == nullptr) return file;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f != nullptr) {
      // The string belongs to match, so it is copied before match is destroyed.
      file = reinterpret_cast<const char*>(f);
    }
    int weight = 0;
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) {
      // The nearest match may not be bold; with no weight given, isBold stays false.
      isBold = weight >= FC_WEIGHT_BOLD;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace pelk::text
