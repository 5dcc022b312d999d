// The session's sound as the page receives it: the chip's samples resampled to 48 kHz and
// encoded by libopus in packets of 20 ms at about 32 kbit/s, a size the browser's own Opus
// decoder takes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/web/resampler.h"

constexpr int opus_rate_hz = 48000;
constexpr int opus_packet_samples = 960;  // 20 ms
constexpr int opus_bitrate = 32000;

struct OpusEncoder;

class SoundStream {
 public:
  SoundStream();
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;
  // False with a message when libopus refuses.
  bool open(int complexity, std::string* error);
  // Takes the chip's samples; each 20 ms packet they complete is appended to *packets.
  void push(const int16_t* samples, int n, std::vector<std::string>* packets);

 private:
  OpusEncoder* encoder_ = nullptr;
  Resampler resampler_;
  std::vector<float> pending_;  // 48 kHz samples not yet in a packet
};
