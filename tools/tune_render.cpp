// Renders one of the built-in tunes to a WAV file through the replay and the emulated chip,
// on the same virtual clock as a headless run, to listen to or measure a tune on its own:
//
//   tune_render TUNE OUTPUT.wav SECONDS [FADE_AT_SECONDS]
//
// TUNE is appform_0, appform_1, appform_2, reqform, or an .hsc file (tune_compiler's output).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appform/tunes.h"
#include "music/hsc_layout.h"
#include "music/music.h"
#include "machine/pc.h"
#include "hosts/headless/wav_writer.h"
#include "reqform/tunes.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: tune_render TUNE OUTPUT.wav SECONDS [FADE_AT_SECONDS]\n");
    return 2;
  }
  const HscModule* const tunes[] = {&appform_tune_0, &appform_tune_1, &appform_tune_2, &reqform_tune};
  const HscModule* tune = nullptr;
  for (const HscModule* t : tunes)
    if (std::strcmp(t->name, argv[1]) == 0) tune = t;
  std::vector<uint8_t> file_bytes;
  HscModule from_file{};
  const std::string name = argv[1];
  if (tune == nullptr && name.size() > 4 && name.compare(name.size() - 4, 4, ".hsc") == 0) {
    std::ifstream in(name, std::ios::binary);
    file_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (file_bytes.size() >= hsc_pattern_offset + hsc_pattern_bytes) {
      from_file = {file_bytes.data(), static_cast<uint32_t>(file_bytes.size()), 0, "file"};
      tune = &from_file;
    }
  }
  if (tune == nullptr) {
    std::fprintf(stderr, "tune_render: no tune '%s'\n", argv[1]);
    return 2;
  }
  const int64_t end_us = static_cast<int64_t>(std::atof(argv[3]) * 1e6);
  const int64_t fade_us = argc == 5 ? static_cast<int64_t>(std::atof(argv[4]) * 1e6) : -1;
  pc_reset();
  if (!wav_open(argv[2])) {
    std::fprintf(stderr, "tune_render: %s cannot be written\n", argv[2]);
    return 1;
  }
  music_start(*tune);
  bool faded = false;
  for (int64_t tick = 0; tick_us(tick) < end_us; ++tick) {
    pc.now_us = tick_us(tick);
    if (!faded && fade_us >= 0 && pc.now_us >= fade_us) {
      music_fade();
      faded = true;
    }
    wav_advance_to(pc.now_us);
    if (pc.timer_handler != nullptr) pc.timer_handler();
  }
  pc.now_us = end_us;
  music_stop();
  wav_close();
  return 0;
}
