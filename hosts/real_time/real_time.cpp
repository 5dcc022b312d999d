// CLOCK_MONOTONIC: the program's time must not jump when the wall clock is set.
#include "hosts/real_time/real_time.h"

int64_t monotonic_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

timespec timespec_of_us(int64_t left_us) {
  if (left_us < 0) left_us = 0;
  timespec t{};
  t.tv_sec = static_cast<time_t>(left_us / 1000000);
  t.tv_nsec = static_cast<long>(left_us % 1000000) * 1000;
  return t;
}
