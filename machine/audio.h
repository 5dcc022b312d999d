// Sound output as the emulated PC sees it: one sample clock and one source of samples. While a
// sound device plays, the timer tick is counted on the device's sample clock, so the music
// keeps exact time with what is heard; in a headless run the tick follows the virtual clock
// and, when a WAV file is written, the samples are made up to each moment. The source (the
// emulated OPL2 of the music) plugs its generator in; without one there is silence.
#pragma once
#include <cstdint>

// The OPL2's own output rate: its 3.579545 MHz clock divided by 72.
constexpr int opl2_rate_hz = 49716;

// Where the samples go as time passes: a sound device with a clock of its own, a WAV file made
// on the virtual clock, or nowhere (no sink at all).
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Held around each music command, so that a device's callback never sees one half done.
  virtual void lock() {}
  virtual void unlock() {}
  // The samples up to time t_us of the run's clock; a sink on the virtual clock makes them here.
  virtual void advance_to(int64_t /*t_us*/) {}
};

struct Audio {
  int rate_hz;             // samples a second of the sample clock; 0 when there is none
  bool audible;            // the samples are heard or written (not a silent stand-in device)
  bool owns_ticks;         // the timer tick runs from the sample clock (a device is open)
  int64_t tick_remainder;  // rate * 65536 added per tick, less the samples given out
  int64_t samples_to_tick;
  int64_t samples_made;    // since the sample clock started
  void (*generate)(int16_t* out, int samples);  // the sound source, or null
  AudioSink* sink;         // where the samples go, or null
  // The sound card's output coupling: a first-order high-pass of about 5 Hz, as its capacitor
  // makes it, so the chip's offset never reaches the speaker or the file.
  double coupling_pole;    // the filter's feedback, from the rate
  double coupling_in;      // the last sample in
  double coupling_out;     // the last sample out
};

// The coupling filter's corner.
constexpr double coupling_corner_hz = 5.0;

extern Audio audio;

// True while the timer tick is counted on the sample clock: the timeline leaves it alone.
bool audio_owns_ticks();

// Taken by the foreground around each music command, so that no tick sees one half done.
// A sink on the virtual clock is first brought up to the present moment.
void audio_lock();
void audio_unlock();

void audio_clock_start(int rate_hz, bool audible, bool owns_ticks);
void audio_clock_stop();

// The next samples of the output. With the ticks on the sample clock, each tick that falls
// inside runs at its own sample, between the samples before and after it.
void audio_render(int16_t* out, int samples);
