// The real clock of the hosts that run on it (terminal, door, web): one monotonic time in
// microseconds, and a wait's length as ppoll takes it.
#pragma once
#include <cstdint>
#include <ctime>

int64_t monotonic_us();

// A wait of left_us microseconds (none when it has passed) as a timespec.
timespec timespec_of_us(int64_t left_us);
