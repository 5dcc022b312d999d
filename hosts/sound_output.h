// The sound device as a real-time host sees it: opened when the host takes over, closed on every
// way out, so that no sound outlives the program. A host given none plays no sound, and the
// timer ticks then run on the machine's own clock.
#pragma once

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // mute: no sound, but the device's silent stand-in still counts the ticks.
  virtual void open(bool mute) = 0;
  virtual void close() = 0;  // idempotent
};
