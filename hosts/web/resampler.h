// A fixed-ratio resampler for the chip's 49716 Hz to Opus's 48000 Hz: windowed-sinc
// interpolation (a Kaiser window over 32 input samples, the pass band to 20 kHz), the filter
// kept as a table of phases with linear interpolation between neighbouring phases.
#pragma once
#include <cstdint>
#include <vector>

class Resampler {
 public:
  Resampler(int in_hz, int out_hz);
  // Appends to *out the output samples (full scale 1.0) that the input so far determines.
  void push(const int16_t* in, int n, std::vector<float>* out);

  static constexpr int taps = 32;
  static constexpr int phases = 256;

 private:
  int64_t in_hz_, out_hz_;
  std::vector<float> table_;    // (phases + 1) x taps
  std::vector<float> history_;  // input not yet wholly used
  int64_t position_ = 0;        // the next output's place in history_, in 1/out_hz of an input sample
};
