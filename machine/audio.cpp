// The sample clock and the tick counted on it. A tick lasts 65536 / 1193182 s: adding
// rate * 65536 per tick and giving out whole samples, the remainder kept, keeps the ticks on
// the PIT's grid for as long as the device plays, whatever its rate.
#include "machine/audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/pc.h"

Audio audio;

namespace {

void next_tick_length() {
  audio.tick_remainder += static_cast<int64_t>(audio.rate_hz) * pit_divisor;
  audio.samples_to_tick = audio.tick_remainder / pit_hz;
  audio.tick_remainder %= pit_hz;
}

// y[n] = x[n] - x[n-1] + pole * y[n-1]: the DC falls away, the tune passes untouched.
void couple(int16_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const double in = out[i];
    const double y = in - audio.coupling_in + audio.coupling_pole * audio.coupling_out;
    audio.coupling_in = in;
    audio.coupling_out = y;
    out[i] = static_cast<int16_t>(std::lround(std::clamp(y, -32768.0, 32767.0)));
  }
}

}  // namespace

bool audio_owns_ticks() { return audio.owns_ticks; }

void audio_lock() {
  if (audio.sink == nullptr) return;
  audio.sink->lock();
  audio.sink->advance_to(pc.now_us);
}

void audio_unlock() {
  if (audio.sink != nullptr) audio.sink->unlock();
}

void audio_clock_start(int rate_hz, bool audible, bool owns_ticks) {
  audio.rate_hz = rate_hz;
  audio.audible = audible;
  audio.owns_ticks = owns_ticks;
  audio.tick_remainder = 0;
  audio.samples_made = 0;
  audio.coupling_pole = std::exp(-2.0 * std::numbers::pi * coupling_corner_hz / rate_hz);
  audio.coupling_in = 0;
  audio.coupling_out = 0;
  next_tick_length();
}

void audio_clock_stop() {
  audio.rate_hz = 0;
  audio.audible = false;
  audio.owns_ticks = false;
}

void audio_render(int16_t* out, int samples) {
  while (samples > 0) {
    if (audio.owns_ticks && audio.samples_to_tick == 0) {
      if (pc.timer_handler != nullptr) pc.timer_handler();
      next_tick_length();
      continue;
    }
    int n = samples;
    if (audio.owns_ticks) n = static_cast<int>(std::min<int64_t>(n, audio.samples_to_tick));
    if (audio.audible && audio.generate != nullptr)
      audio.generate(out, n);
    else
      std::fill(out, out + n, 0);
    couple(out, n);
    out += n;
    samples -= n;
    audio.samples_made += n;
    if (audio.owns_ticks) audio.samples_to_tick -= n;
  }
}
