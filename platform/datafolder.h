#pragma once
// Where the game's pictures are: the one search for the folder that holds gamedata/images.
#include <filesystem>
#include <string>

namespace pelk {

// For a program in `exeFolder`: the folder itself (the build tree, a portable folder), then
// the installed layout relative to it (games/../share/pelk), and nowhere else: a copy of the
// program elsewhere never picks up the pictures of an installed game. Only absolute folders are
// searched: a relative one would be the current directory's, which may hold anyone's pictures.
// Empty when neither holds the pictures.
std::string findDataFolder(const std::filesystem::path& exeFolder);

}  // namespace pelk
