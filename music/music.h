// Music control: start, fade and stop of the HSC replay, which runs from the timer tick once
// started. The program logic keeps no music state of its own.
#pragma once
#include <cstdint>

// One tune: an HSC-Tracker module held as constant data (laid out as hsc_layout.h says).
struct HscModule {
  const uint8_t* data;
  uint32_t size;
  int number;        // the tune's number within its program (0, 1, 2 for appform)
  const char* name;  // the stem of its source file
};

void music_start(const HscModule& module);
void music_fade();
void music_stop();
