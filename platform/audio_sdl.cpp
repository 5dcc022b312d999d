// The SDL2 audio device: mono 16-bit at the OPL2's own rate, its callback filling each buffer
// through the sample clock. ALSA writes its complaints about a missing card to standard error,
// which is the terminal the screen is drawn on, so that descriptor points at /dev/null while
// SDL's audio is brought up or down.
#include "platform/audio_sdl.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/audio.h"
#include "platform/backend.h"

namespace {

SDL_AudioDeviceID device = 0;

extern "C" void fill_buffer(void*, Uint8* stream, int bytes) {
  audio_render(reinterpret_cast<int16_t*>(stream), bytes / 2);
}

// Standard error is sent to /dev/null for the life of one of these.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

SDL_AudioDeviceID open_device(SDL_AudioSpec* have) {
  SDL_AudioSpec want{};
  want.freq = opl2_rate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;  // about 21 ms a buffer
  want.callback = fill_buffer;
  // No change allowed: SDL converts to what the card takes, and the clock stays the chip's.
  return SDL_OpenAudioDevice(nullptr, 0, &want, have, 0);
}

}  // namespace

void audio_open(bool mute) {
  if (device != 0) return;
  QuietStderr quiet;
  SDL_AudioSpec have{};
  bool audible = false;
  if (!mute && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    device = open_device(&have);
    audible = device != 0;
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (device == 0) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      device = open_device(&have);
      if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  }
  if (device == 0) return;  // not even the stand-in: the timeline keeps the ticks
  audio_clock_start(have.freq, audible, true);
  audio_owns_ticks_hook = audio_owns_ticks;
  SDL_PauseAudioDevice(device, 0);
}

void audio_close() {
  if (device == 0) return;
  QuietStderr quiet;
  SDL_CloseAudioDevice(device);  // returns once the callback has finished for good
  device = 0;
  audio_clock_stop();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void audio_device_lock() {
  if (device != 0) SDL_LockAudioDevice(device);
}

void audio_device_unlock() {
  if (device != 0) SDL_UnlockAudioDevice(device);
}
