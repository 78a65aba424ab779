#pragma once
// The display module: the four display objects, entering and leaving the game's display,
// and loading bitmap files into colour-keyed surfaces.
#include <cstdint>
#include <memory>
#include <string>

#include "ddraw.h"

namespace pelk {

extern std::shared_ptr<DirectX7> dx;
extern std::shared_ptr<DirectDraw7> dd;
extern std::shared_ptr<DirectDrawSurface7> primary;
extern std::shared_ptr<DirectDrawSurface7> backbuffer;

bool createdx();
bool initdisplay(Window& window);
void releasedisplay();

// The part of a picture that is drawn from: at most w x h pixels from its top-left corner.
struct PictureSize {
  std::int32_t w = 0, h = 0;
};

// A surface holding the picture of `path` repeated across x down, each copy scaled by
// 1 / divisor, with black as its source colour key; nullptr if anything fails.
std::shared_ptr<DirectDrawSurface7> loadbitmap(const std::shared_ptr<DirectDraw7>& dd,
                                               const std::string& path, std::int16_t across,
                                               std::int16_t down, double divisor);
// The same with the picture first cut to `used`: nothing of the file beyond it is decoded or
// kept, so a small file that claims a huge picture costs no more than `used`. When nothing is
// loaded, `why` says why in words for the player.
std::shared_ptr<DirectDrawSurface7> loadbitmap(const std::shared_ptr<DirectDraw7>& dd,
                                               const std::string& path, std::int16_t across,
                                               std::int16_t down, double divisor, PictureSize used,
                                               std::string& why);

}  // namespace pelk
