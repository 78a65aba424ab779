// Starting a program on POSIX systems: posix_spawn, told to close every descriptor from 3 up in
// the new process (glibc's close-from action) and to give it default signal handling.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

#include "process/spawn.h"

namespace pelk {

bool startDetached(const std::filesystem::path& program, std::string& why) {
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  int error = posix_spawn_file_actions_init(&files);
  if (error != 0) {
    why = std::strerror(error);
    return false;
  }
  error = posix_spawnattr_init(&attributes);
  if (error != 0) {
    posix_spawn_file_actions_destroy(&files);
    why = std::strerror(error);
    return false;
  }
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  error = posix_spawn_file_actions_addclosefrom_np(&files, 3);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &all);
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
  if (error == 0) {
    error = posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  }
  if (error == 0) {
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    error = posix_spawn(&child, path.c_str(), &files, &attributes, argv, environ);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (error != 0) why = std::strerror(error);
  return error == 0;
}

}  // namespace pelk
