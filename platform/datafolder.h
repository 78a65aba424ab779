#pragma once
// Where the game's pictures are: the one search for the folder that holds gamedata/images.
#include <filesystem>
#include <string>

namespace pelk {

// For a program in `exeFolder`: the folder itself (the build tree, a portable folder), the
// installed layout relative to it (games/../share/pelk), then the data folder the build was
// configured for. Only absolute folders are searched: a relative one would be the current
// directory's, which may hold anyone's pictures. Empty when none of them holds the pictures.
std::string findDataFolder(const std::filesystem::path& exeFolder);

}  // namespace pelk
