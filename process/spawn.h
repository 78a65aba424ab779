#pragma once
// Starting another program: the relaunch's new copy of this one.
#include <filesystem>
#include <string>

namespace pelk {

// Starts the program at `program` with no arguments, no shell and no PATH look-up, as a fresh
// start would have it: with the descriptors 0-2 and no other (none of those this process holds,
// whoever opened them and however), every signal at its default action and none blocked, and in
// a session of its own. It stays this process's child until this one ends, which the relaunch,
// the one caller, does at once. False, with the reason in `why`, when it cannot be started.
bool startDetached(const std::filesystem::path& program, std::string& why);

}  // namespace pelk
