// The two cores a benchmark measures its programs on, and the rest for its load generators: the
// first two cores of the CPU set the benchmark was started in (sched_getaffinity), so that a
// benchmark given a set (`taskset -c 4-9`) measures on cores of that set and never leaves it.
#pragma once
#include <sched.h>

#include <string>

struct CoreSplit {
  cpu_set_t measured;  // the first two cores of the set (one, when the set has only one)
  cpu_set_t rest;      // the others of the set, for the load generators; empty when none
  int cores[2];        // the measured cores' numbers; -1 where the set has no second
  int given;           // how many cores the set holds
};

// The split of the set the process was started in: read at the first call, before the process
// narrows its own set to the rest, and the same for every later call.
inline const CoreSplit& core_split() {
  static const CoreSplit split = [] {
    CoreSplit s{};
    s.cores[0] = s.cores[1] = -1;
    cpu_set_t given;
    CPU_ZERO(&s.measured);
    CPU_ZERO(&s.rest);
    if (sched_getaffinity(0, sizeof given, &given) != 0) return s;
    s.given = CPU_COUNT(&given);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &given)) continue;
      if (taken < 2) {
        CPU_SET(cpu, &s.measured);
        s.cores[taken++] = cpu;
      } else {
        CPU_SET(cpu, &s.rest);
      }
    }
    return s;
  }();
  return split;
}

// The measured cores as `taskset -c` takes them ("4,5").
inline std::string measured_core_list() {
  const CoreSplit& s = core_split();
  std::string list = std::to_string(s.cores[0]);
  if (s.cores[1] >= 0) list += "," + std::to_string(s.cores[1]);
  return list;
}

// Puts the calling process (a child about to start a measured program) on the measured cores.
inline void keep_to_measured_cores() {
  const CoreSplit& s = core_split();
  if (CPU_COUNT(&s.measured) > 0) sched_setaffinity(0, sizeof s.measured, &s.measured);
}

// Keeps the calling process (the load generator) off the measured cores, inside its set.
inline void keep_off_measured_cores() {
  const CoreSplit& s = core_split();
  if (CPU_COUNT(&s.rest) > 0) sched_setaffinity(0, sizeof s.rest, &s.rest);
}
