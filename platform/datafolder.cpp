#include "datafolder.h"

#include <system_error>

#include "pathtext.h"

namespace pelk {

std::string findDataFolder(const std::filesystem::path& exeFolder) {
  namespace fs = std::filesystem;
  for (const fs::path& dir : {exeFolder, exeFolder / "../share/pelk"}) {
    if (!dir.is_absolute()) continue;  // relative to the current directory, not to the program
    std::error_code ec;
    if (fs::is_regular_file(dir / "gamedata/images/pelk.bmp", ec)) {
      return pathText(dir.lexically_normal());
    }
  }
  return {};
}

}  // namespace pelk
