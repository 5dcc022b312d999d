// The three music commands, as the programs call them. The replay runs from the timer tick;
// these hand the tick over (last step of a start, first step of a stop) under the audio lock,
// so that no tick ever sees a half-started or half-stopped replay. Each call is also noted in
// the run's record.
#include "music/music.h"

#include "machine/opl2.h"
#include "music/replay.h"
#include "machine/audio.h"
#include "machine/pc.h"
#include "machine/record.h"

namespace {

void (*previous_handler)() = nullptr;

void music_tick() { replay_tick(); }

// Stops a running replay: the tick given back first, then the chip silenced.
void stop_replay() {
  if (pc.timer_handler != music_tick) return;
  pc.timer_handler = previous_handler;
  previous_handler = nullptr;
  replay_silence();
}

}  // namespace

void music_start(const HscModule& module) {
  record_music("start", module.number);
  audio_lock();
  stop_replay();
  // The chip is emulated only where its sound is heard or written.
  if (audio.audible) {
    opl2_emulate(audio.rate_hz);
    audio.generate = opl2_generate;
  } else {
    opl2_emulate_off();
  }
  replay_start(module);
  previous_handler = pc.timer_handler;
  pc.timer_handler = music_tick;
  audio_unlock();
}

void music_fade() {
  record_music("fade", -1);
  audio_lock();
  replay_fade();
  audio_unlock();
}

void music_stop() {
  record_music("stop", -1);
  audio_lock();
  stop_replay();
  audio_unlock();
}
