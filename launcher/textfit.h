#pragma once
// How far a caption's font is narrowed for its text to fit its label.
#include <functional>

namespace pelk {

// The stretch, from 100 down to 75, at which a text fits in `width` pixels: the largest from
// 100 down to 76 whose width is at most `width`, as trying 100, 99, 98, ... in turn finds it,
// and 75 when none of them fits. `advance(s)` is the text's width at stretch s (100: the font
// as it is); it does not shrink as s grows. Each measurement at a new stretch costs a font of
// its own, so after the one at 100 the search starts from where the width scales to and takes
// two or three more instead of up to 25.
int fittingStretch(int width, const std::function<int(int stretch)>& advance);

}  // namespace pelk
