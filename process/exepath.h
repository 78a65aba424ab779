#pragma once
// The running program's own file, as the system names it.
#include <filesystem>

namespace pelk {

// The full path of the running executable, byte for byte as the system gives it, whatever its
// folders are called (a name that is not UTF-8 included); empty when the system does not say.
// Read on the first call (the program makes it as it starts) and kept: a program replaced
// since at that path (by an upgrade) is the one a relaunch starts.
const std::filesystem::path& runningExecutable();

}  // namespace pelk
