// libopus in its music mode, constrained VBR: the packets stay near the bitrate, so the sound
// takes a steady share of each visitor's line.
#include "hosts/web/sound_stream.h"

#include <opus/opus.h>

#include "machine/audio.h"

SoundStream::SoundStream() : resampler_(opl2_rate_hz, opus_rate_hz) {}

SoundStream::~SoundStream() {
  if (encoder_ != nullptr) opus_encoder_destroy(encoder_);
}

bool SoundStream::open(int complexity, std::string* error) {
  int e = OPUS_OK;
  encoder_ = opus_encoder_create(opus_rate_hz, 1, OPUS_APPLICATION_AUDIO, &e);
  if (e != OPUS_OK || encoder_ == nullptr) {
    *error = std::string("libopus: ") + opus_strerror(e);
    encoder_ = nullptr;
    return false;
  }
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(opus_bitrate));
  opus_encoder_ctl(encoder_, OPUS_SET_COMPLEXITY(complexity));
  opus_encoder_ctl(encoder_, OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC));
  opus_encoder_ctl(encoder_, OPUS_SET_VBR_CONSTRAINT(1));
  return true;
}

void SoundStream::push(const int16_t* samples, int n, std::vector<std::string>* packets) {
  if (encoder_ == nullptr) return;
  resampler_.push(samples, n, &pending_);
  size_t used = 0;
  unsigned char packet[1500];
  while (pending_.size() - used >= opus_packet_samples) {
    const opus_int32 bytes = opus_encode_float(encoder_, pending_.data() + used, opus_packet_samples, packet,
                                               sizeof packet);
    used += opus_packet_samples;
    if (bytes > 0) packets->emplace_back(reinterpret_cast<const char*>(packet), static_cast<size_t>(bytes));
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}
