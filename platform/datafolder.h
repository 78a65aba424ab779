#pragma once
// Where the game's pictures are: the one search for the folder that holds gamedata/images.
#include <filesystem>
#include <string>

namespace pelk {

// For a program in `exeFolder`: the folder itself (the build tree, a portable folder), the
// installed layout relative to it (games/../share/pelk), then the data folder the build was
// configured for. Empty when none of them holds the pictures.
std::string findDataFolder(const std::filesystem::path& exeFolder);

}  // namespace pelk
