// What /proc says of a process that a benchmark measures from outside: its CPU time so far, its
// proportional share of memory, and its peak resident set read at its exit.
#pragma once
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// User and system time so far, in clock ticks; -1 when the process is gone.
inline int64_t cpu_ticks(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  char buf[1024];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // Fields 14 and 15 (user and system time) follow the command name in parentheses.
  const char* p = std::strrchr(buf, ')');
  long long utime = 0, stime = 0;
  if (p == nullptr || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
    return -1;
  return utime + stime;
}

// The proportional set size in KiB (smaps_rollup); -1 when the process is gone.
inline int64_t pss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pss:", 0) == 0) return std::strtoll(line.c_str() + 4, nullptr, 10);
  return -1;
}

// The largest resident set in KiB (VmHWM) of a process that is still alive; -1 when it is gone.
inline int64_t peak_rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoll(line.c_str() + 6, nullptr, 10);
  return -1;
}

// A child that asked to be traced (PTRACE_TRACEME) before its exec, so that its peak can be read
// at its exit while its memory is still its own. (The kernel's ru_maxrss of a child started by
// vfork or posix_spawn also holds the parent's peak, and a zombie has no VmHWM any more.) The
// child stops at its exec; this sets it to stop again at its exit and lets it go on. False when
// it did not stop at its exec.
inline bool trace_to_exit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  return ptrace(PTRACE_CONT, pid, nullptr, nullptr) == 0;
}

// A look at a child traced to its exit (trace_to_exit), waiting when flags is 0 and not with
// WNOHANG: the signals it stops for are passed on, its VmHWM is read into *peak_kib at its exit
// stop. True once it has ended (or cannot be waited for), with its status in *status.
inline bool traced_child_ended(pid_t pid, int* status, int64_t* peak_kib, int flags) {
  for (;;) {
    const pid_t got = waitpid(pid, status, flags);
    if (got == 0) return false;
    if (got != pid || WIFEXITED(*status) || WIFSIGNALED(*status)) return true;
    long deliver = 0;
    if ((*status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) *peak_kib = peak_rss_kib(pid);
    else if (WSTOPSIG(*status) != SIGTRAP) deliver = WSTOPSIG(*status);
    ptrace(PTRACE_CONT, pid, nullptr, deliver);  // the signal, in the place of the data pointer
  }
}

// Runs a child that asked to be traced to its end; its status in *status, its peak in KiB or -1.
inline int64_t peak_rss_kib_at_exit(pid_t pid, int* status) {
  int64_t peak = -1;
  if (!trace_to_exit(pid)) return -1;
  while (!traced_child_ended(pid, status, &peak, 0)) {
  }
  return peak;
}
