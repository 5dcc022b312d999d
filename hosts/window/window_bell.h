// The PC speaker's beep for the bell (write_char 7), sounded through the host's audio device
// beside the music: a square wave of 896 Hz for 31/64 s, as the BIOS sounds it.
#pragma once
#include <cstdint>

// Opens a queue on the audio device for the beep (nothing when mute or no device).
void bell_open(bool mute);
// Starts a beep; a beep still sounding is started again rather than queued behind.
void bell_ring();
void bell_close();  // idempotent

// The beep's samples at rate_hz (signed 16-bit, mono); how many were written (at most max).
int bell_samples(int rate_hz, int16_t* out, int max);
