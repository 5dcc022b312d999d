// Small modules written as tune sources, for the music tests: nine plain instruments and the
// patterns and order list a test needs, compiled by the same parser as the build's tunes.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/music.h"
#include "tools/tune_source.h"

inline std::string nine_instruments() {
  std::string s;
  for (int i = 0; i < 9; ++i)
    s += "instrument " + std::to_string(i) + " voice" + std::to_string(i) +
         "\n modulator mult=1 level=20 attack=15 decay=4 sustain=4 release=6 hold\n"
         " carrier mult=1 level=" + std::to_string(i) +
         " attack=15 decay=2 sustain=2 release=5 hold\n feedback=3 fm\n";
  return s;
}

// An empty row with one cell set: "NN | --- | C-4 .. | --- ...".
inline std::string row(int number, int chan, const std::string& cell) {
  char head[4];
  std::snprintf(head, sizeof head, "%02d", number);
  std::string s = head;
  for (int c = 0; c < 9; ++c) s += " | " + (c == chan ? cell : std::string("---"));
  return s + "\n";
}

// A row with the same cell in all nine channels.
inline std::string full_row(int number, const std::string& cell) {
  char head[4];
  std::snprintf(head, sizeof head, "%02d", number);
  std::string s = head;
  for (int c = 0; c < 9; ++c) s += " | " + cell;
  return s + "\n";
}

struct BuiltTune {
  std::vector<uint8_t> bytes;
  HscModule module{};
};

inline void build_tune(const std::string& source, BuiltTune* out, int number = 0) {
  std::string error;
  ASSERT_TRUE(parse_tune_source("test.tune", source, &out->bytes, &error)) << error;
  out->module = {out->bytes.data(), static_cast<uint32_t>(out->bytes.size()), number, "test"};
}
