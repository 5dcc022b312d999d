// The run record: kept small and fixed in size, filled as the program runs.
#include "machine/record.h"

#include <cstring>

#include "machine/pc.h"

RunRecord run_record;

void record_reset() { std::memset(&run_record, 0, sizeof run_record); }

void record_screen(const char* name) {
  if (run_record.screen_count == record_capacity) return;
  run_record.screens[run_record.screen_count++] = {name, pc.now_us / 1000};
}

void record_fade_out() { ++run_record.fades_out; }
void record_fade_in() { ++run_record.fades_in; }

void record_music(const char* op, int tune) {
  if (run_record.music_count == record_capacity) return;
  run_record.music[run_record.music_count++] = {op, tune, pc.now_us / 1000};
}
