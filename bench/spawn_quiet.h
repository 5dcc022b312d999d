// Starting a built program for a benchmark that measures it from outside, its standard output
// sent to /dev/null so that the program's last screen does not land in the results.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// A built program's path: in the folder KWZ_PROGRAM_DIR names when it is set (the programs of
// another build, for a before and after), else in this build's folder (KWZ_BINARY_DIR).
inline std::string program_path(const char* name) {
  const char* dir = std::getenv("KWZ_PROGRAM_DIR");
  return std::string(dir != nullptr && *dir != 0 ? dir : KWZ_BINARY_DIR) + "/" + name;
}

// argv ends with a null pointer; returns the child's pid, or -1 when it could not start.
inline pid_t spawn_quiet(const char* const argv[]) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}
