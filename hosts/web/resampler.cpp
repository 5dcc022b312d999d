// Output sample k lies at input position k * in / out. Its value sums the taps around that
// position, each weighted by the filter at its distance; the distance's fraction picks two
// neighbouring phases of the table, mixed linearly. Each phase is normalised to a gain of 1.
#include "hosts/web/resampler.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double cutoff_hz = 20000;
constexpr double kaiser_beta = 8.0;

// The zeroth-order modified Bessel function, by its series.
double bessel_i0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

}  // namespace

Resampler::Resampler(int in_hz, int out_hz) : in_hz_(in_hz), out_hz_(out_hz) {
  table_.resize(static_cast<size_t>(phases + 1) * taps);
  // Cut below both Nyquist frequencies, in cycles per input sample.
  const double fc = cutoff_hz / in_hz;
  const double half = taps / 2.0;
  for (int p = 0; p <= phases; ++p) {
    const double frac = static_cast<double>(p) / phases;
    double sum = 0;
    for (int t = 0; t < taps; ++t) {
      // Tap t stands at input offset t - (taps/2 - 1) from the sample before the position.
      const double x = t - (half - 1) - frac;
      const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * 2 * fc * x) / (std::numbers::pi * 2 * fc * x);
      const double r = x / half;
      const double window = r * r >= 1 ? 0.0 : bessel_i0(kaiser_beta * std::sqrt(1 - r * r)) / bessel_i0(kaiser_beta);
      table_[p * taps + t] = static_cast<float>(sinc * window);
      sum += sinc * window;
    }
    for (int t = 0; t < taps; ++t) table_[p * taps + t] = static_cast<float>(table_[p * taps + t] / sum);
  }
  // The first output waits for the taps before it: start with half a filter of silence.
  history_.assign(taps / 2 - 1, 0.0f);
  position_ = static_cast<int64_t>(taps / 2 - 1) * out_hz_;
}

void Resampler::push(const int16_t* in, int n, std::vector<float>* out) {
  for (int i = 0; i < n; ++i) history_.push_back(in[i] / 32768.0f);
  const int64_t available = static_cast<int64_t>(history_.size());
  for (;;) {
    const int64_t base = position_ / out_hz_;  // the sample at or before the position
    if (base + taps / 2 >= available) break;
    const int64_t rest = position_ % out_hz_;
    const double phase = static_cast<double>(rest) * phases / out_hz_;
    const int p = static_cast<int>(phase);
    const float mix = static_cast<float>(phase - p);
    const float* a = &table_[static_cast<size_t>(p) * taps];
    const float* b = a + taps;
    const float* x = &history_[static_cast<size_t>(base - (taps / 2 - 1))];
    float sa = 0, sb = 0;
    for (int t = 0; t < taps; ++t) {
      sa += a[t] * x[t];
      sb += b[t] * x[t];
    }
    out->push_back(sa + (sb - sa) * mix);
    position_ += in_hz_;
  }
  // Drop what no later output reaches.
  const int64_t keep_from = position_ / out_hz_ - (taps / 2 - 1);
  if (keep_from > 4096) {
    history_.erase(history_.begin(), history_.begin() + keep_from);
    position_ -= keep_from * out_hz_;
  }
}
