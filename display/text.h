#pragma once
// Text for DrawText: SDL2_ttf with a bold sans-serif face found through fontconfig, about
// 12 pixels high. Letters are rendered solid (no anti-aliasing) and copied with their
// background keyed out, so a text is exactly its fore-colour pixels over what was there:
// no box behind it and no blended fringe against the white or coloured gauges.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::text {

// Draws `text` (UTF-8) in `color` with its top-left corner at (x, y), clipped to dst.
// Without a usable font it reports once to stderr and draws nothing.
void draw(SDL_Surface* dst, std::int64_t x, std::int64_t y, std::string_view text, SDL_Color color);

// The font file in use: the fontconfig answer unless overridden. Empty if none was found.
std::string fontFile();
// Uses this font file from now on ("" returns to fontconfig's choice); for tests.
void setFontFile(const std::string& path);
// Width and height in pixels of `text` as draw() would render it; 0 x 0 without a font.
SDL_Point size(std::string_view text);

}  // namespace pelk::text
