#pragma once
// What a recording holds of a game as it runs: the state after a pass, and the hash of a frame.
#include <cstdint>

#include "game/gamestate.h"
#include "replay/script.h"

namespace pelk {

// The state of `st` after pass `pass`, as a recording and pelk-replay give it.
PassState passState(const GameState& st, std::int64_t pass);

// FNV-1a over a frame's kScreenW x kScreenH RGB565 pixels, row by row, each pixel as two bytes,
// low byte first; rows are `pitch` bytes apart.
std::uint64_t frameHash(const std::uint16_t* pixels, int pitch);

}  // namespace pelk
