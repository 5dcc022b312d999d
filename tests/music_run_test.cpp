// The music in whole headless runs of appform: each of its three tunes comes up over runs
// with different clocks and really plays until the exit; and the WAV of a run is sound from
// its start and falls by at least 20 dB during the fade at the exit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "appform/appform.h"
#include "music/replay.h"
#include "appform/tunes.h"
#include "machine/audio.h"
#include "machine/record.h"
#include "launch/run.h"
#include "tests/headless_run.h"

namespace {

const Program appform{"appform", appform_main, appform_reset};
const HscModule* const appform_tunes[3] = {&appform_tune_0, &appform_tune_1, &appform_tune_2};

struct MusicRun {
  int tune = -1;
  int64_t fade_ms = -1, stop_ms = -1;
  int rows_played = 0;
};

MusicRun run_appform(const std::string& clock, const std::string& keys, const std::string& wav = "") {
  Options options = headless_options(keys, clock.c_str());
  options.wav = wav;
  RunResult result;
  run_program(appform, options, &result);
  EXPECT_EQ(result.end, RunEnd::exit) << clock;
  MusicRun run;
  for (int i = 0; i < run_record.music_count(); ++i) {
    const MusicCall& call = run_record.music[i];
    if (std::strcmp(call.op, "start") == 0) run.tune = call.tune;
    if (std::strcmp(call.op, "fade") == 0) run.fade_ms = call.ms;
    if (std::strcmp(call.op, "stop") == 0) run.stop_ms = call.ms;
  }
  run.rows_played = music_player.position * hsc_rows + music_player.row;
  return run;
}

std::string clock_at(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "1996-03-05T10:%02d:%02d.%02d", hundredths / 6000 % 60,
                hundredths / 100 % 60, hundredths % 100);
  return text;
}

// A clock under which appform picks each of its tunes.
std::vector<std::string> clocks_for_each_tune() {
  std::vector<std::string> clocks(3);
  int found = 0;
  for (int h = 0; h < 400 && found < 3; h += 7) {
    const MusicRun run = run_appform(clock_at(h), "<Down><Down><Enter>");
    if (run.tune >= 0 && run.tune < 3 && clocks[run.tune].empty()) {
      clocks[run.tune] = clock_at(h);
      ++found;
    }
  }
  return clocks;
}

TEST(MusicInAppform, EachTunePlaysFromStartToExit) {
  const std::vector<std::string> clocks = clocks_for_each_tune();
  for (int tune = 0; tune < 3; ++tune) {
    ASSERT_FALSE(clocks[tune].empty()) << "tune " << tune << " never came up";
    const MusicRun run = run_appform(clocks[tune], "<wait:3000><Down><Down><Enter>");
    EXPECT_EQ(music_player.module, appform_tunes[tune]) << clocks[tune];
    EXPECT_FALSE(music_player.running) << "stopped at the exit";
    ASSERT_GT(run.stop_ms, run.fade_ms);
    // The fade comes 1 s of delay and two palette fades before the stop.
    EXPECT_NEAR(run.stop_ms - run.fade_ms, 2800, 150) << clocks[tune];
    // A row every two ticks of 54.9 ms until the tune sets another speed: the replay ran the
    // whole time (only appform_1 changes its speed, to 3, on its first row).
    const double row_ms = (tune == 1 ? 3 : 2) * 65536000.0 / 1193182;
    EXPECT_NEAR(run.rows_played, run.stop_ms / row_ms, 2) << clocks[tune];
  }
}

struct Wav {
  int rate = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

Wav read_wav(const std::string& path) {
  Wav w;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return w;
  auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; };
  w.channels = b[22] | b[23] << 8;
  w.rate = static_cast<int>(u32(24));
  w.bits = b[34] | b[35] << 8;
  const uint32_t data = u32(40);
  EXPECT_EQ(u32(4), 36 + data);
  EXPECT_EQ(data, b.size() - 44);
  for (size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
  return w;
}

// The level of samples [from_s, to_s) in dB below full scale.
double rms_db(const Wav& w, double from_s, double to_s) {
  const size_t a = static_cast<size_t>(from_s * w.rate), z = static_cast<size_t>(to_s * w.rate);
  double sum = 0;
  for (size_t i = a; i < z && i < w.samples.size(); ++i) sum += double(w.samples[i]) * w.samples[i];
  return 10 * std::log10(sum / double(z - a) / (32768.0 * 32768.0) + 1e-20);
}

TEST(MusicInAppform, WavIsSoundFromTheStartAndFadesAtTheExit) {
  const std::vector<std::string> clocks = clocks_for_each_tune();
  for (int tune = 0; tune < 3; ++tune) {
    ASSERT_FALSE(clocks[tune].empty());
    const std::string path = "run_" + std::to_string(tune) + ".wav";
    std::remove(path.c_str());
    const MusicRun run = run_appform(clocks[tune], "<wait:5000><Down><Down><Enter>", path);
    const Wav w = read_wav(path);
    ASSERT_EQ(w.rate, opl2_rate_hz) << path;
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    const double length_s = double(w.samples.size()) / w.rate;
    EXPECT_NEAR(length_s, run.stop_ms / 1000.0, 0.002) << "the WAV covers the whole run";
    const double first_second = rms_db(w, 0, 1);
    EXPECT_GT(first_second, -35) << path << ": sound from the first second";
    const double before_exit = rms_db(w, run.fade_ms / 1000.0 - 2, run.fade_ms / 1000.0);
    const double last_half_second = rms_db(w, length_s - 0.5, length_s);
    EXPECT_GE(before_exit - last_half_second, 20)
        << path << ": " << before_exit << " dB before the exit, " << last_half_second << " dB at the end";
  }
}

}  // namespace
