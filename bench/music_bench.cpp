// The cost of the music: the replay and the emulated OPL2 together, as CPU seconds per minute
// of sound, for each emulator that was considered; the replay alone (a headless run without
// --wav); and one buffer of the SDL callback against the time it has. The emulators' fidelity
// is measured beside their cost, against Nuked OPL3 as the reference: the mean level offset
// and the mean error of the loudness envelope (20 ms windows), over the four tunes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "appform/tunes.h"
#include "music/music.h"
#include "machine/opl2.h"
#include "machine/audio.h"
#include "machine/pc.h"
#include "reqform/tunes.h"

namespace {

const HscModule* const tunes[] = {&appform_tune_0, &appform_tune_1, &appform_tune_2, &reqform_tune};

void start(const HscModule& tune, OplEmulator emulator, bool chip) {
  pc_reset();
  audio_clock_start(opl2_rate_hz, chip, true);
  music_start(tune);
  if (chip) opl2_emulate(opl2_rate_hz, emulator);
}

std::vector<int16_t> render(const HscModule& tune, OplEmulator emulator, double seconds) {
  start(tune, emulator, true);
  std::vector<int16_t> out(static_cast<size_t>(seconds * opl2_rate_hz));
  audio_render(out.data(), static_cast<int>(out.size()));
  music_stop();
  return out;
}

// One iteration: a minute of sound of tune 0, so the CPU time per iteration reads directly as
// seconds per minute.
void BM_ReplayAndChip(benchmark::State& state) {
  const auto emulator = static_cast<OplEmulator>(state.range(0));
  std::vector<int16_t> buffer(1024);
  for (auto _ : state) {
    start(appform_tune_0, emulator, true);
    for (int64_t made = 0; made < 60LL * opl2_rate_hz; made += 1024) audio_render(buffer.data(), 1024);
    benchmark::DoNotOptimize(buffer.data());
    music_stop();
  }
  state.SetLabel(emulator == OplEmulator::nuked ? "nuked" : emulator == OplEmulator::dosbox ? "dosbox" : "mame");
}
BENCHMARK(BM_ReplayAndChip)
    ->Arg(static_cast<int>(OplEmulator::nuked))
    ->Arg(static_cast<int>(OplEmulator::dosbox))
    ->Arg(static_cast<int>(OplEmulator::mame))
    ->Unit(benchmark::kMillisecond);

// The replay alone over a minute of ticks: what a headless run without --wav spends.
void BM_ReplayOnly(benchmark::State& state) {
  for (auto _ : state) {
    start(appform_tune_0, OplEmulator::nuked, false);
    for (int tick = 0; tick < 60 * 1193182 / 65536; ++tick) pc.timer_handler();
    music_stop();
  }
}
BENCHMARK(BM_ReplayOnly)->Unit(benchmark::kMicrosecond);

// One SDL callback's work (1024 samples, ticks included) against the 20.6 ms it covers.
void BM_CallbackBuffer(benchmark::State& state) {
  start(appform_tune_2, OplEmulator::nuked, true);
  std::vector<int16_t> buffer(1024);
  for (auto _ : state) {
    audio_render(buffer.data(), 1024);
    benchmark::DoNotOptimize(buffer.data());
  }
  music_stop();
  state.counters["budget_us"] = 1024e6 / opl2_rate_hz;
}
BENCHMARK(BM_CallbackBuffer)->Unit(benchmark::kMicrosecond);

double window_db(const std::vector<int16_t>& s, size_t at, size_t n) {
  double sum = 0;
  for (size_t i = at; i < at + n; ++i) sum += double(s[i]) * s[i];
  return 10 * std::log10(sum / double(n) / (32768.0 * 32768.0) + 1e-12);
}

// Fidelity against Nuked OPL3: 20 s of each tune, windows of 20 ms louder than -60 dBFS.
void BM_FidelityAgainstNuked(benchmark::State& state) {
  const auto emulator = static_cast<OplEmulator>(state.range(0));
  double offset = 0, error = 0;
  for (auto _ : state) {
    double level_sum = 0, error_sum = 0;
    int windows = 0;
    for (const HscModule* tune : tunes) {
      const std::vector<int16_t> ref = render(*tune, OplEmulator::nuked, 20);
      const std::vector<int16_t> x = render(*tune, emulator, 20);
      const size_t n = opl2_rate_hz / 50;
      std::vector<double> diffs;
      for (size_t at = 0; at + n <= ref.size(); at += n) {
        const double r = window_db(ref, at, n);
        if (r < -60) continue;
        diffs.push_back(window_db(x, at, n) - r);
      }
      for (double d : diffs) level_sum += d;
      windows += static_cast<int>(diffs.size());
      double tune_mean = 0;
      for (double d : diffs) tune_mean += d / double(diffs.size());
      for (double d : diffs) error_sum += std::fabs(d - tune_mean);
    }
    offset = level_sum / windows;
    error = error_sum / windows;
  }
  state.counters["level_offset_db"] = offset;
  state.counters["envelope_error_db"] = error;
  state.SetLabel(emulator == OplEmulator::nuked ? "nuked" : emulator == OplEmulator::dosbox ? "dosbox" : "mame");
}
BENCHMARK(BM_FidelityAgainstNuked)
    ->Arg(static_cast<int>(OplEmulator::dosbox))
    ->Arg(static_cast<int>(OplEmulator::mame))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
