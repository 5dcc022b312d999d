// What a run did, for --state-out and for tests: the screens shown, the fades, the program's
// music calls, the bells, the keys the script could not type. The program logic notes its
// events here; the back ends read the record at the end of a run.
#pragma once
#include <cstdint>

constexpr int record_capacity = 512;

struct ScreenShown {
  const char* name;
  int64_t ms;
};

struct MusicCall {
  const char* op;  // "start", "fade", "stop", "kill"
  int tune;        // for "start"; -1 otherwise
  int64_t ms;
};

struct RunRecord {
  ScreenShown screens[record_capacity];
  int screen_count;
  MusicCall music[record_capacity];
  int music_count;
  int fades_out;
  int fades_in;
  int bells;
  int keys_dropped;
  int keys_left;
  // The program's own records, reached for the state dump.
  const uint8_t* text_attribute;   // the console's
  const uint8_t* saved_palette;    // the fader's, once copied; null before
};

extern RunRecord run_record;

void record_reset();
void record_screen(const char* name);
void record_fade_out();
void record_fade_in();
void record_music(const char* op, int tune);
