// Starting a built program for a benchmark that measures it from outside, its standard output
// sent to /dev/null so that the program's last screen does not land in the results.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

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
