// Tune sources: what a good one compiles to, byte for byte where the tracker's layout is
// subtle (key scale level, fine-tune, notes, the order list's end), and that every kind of
// mistake is refused with the file and the line it is on -- also by the compiler the build
// runs, which is what stops a bad source from building.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/music_tunes_fixture.h"
#include "tools/tune_source.h"

namespace {

TEST(TuneSource, CompilesToTheTrackersLayout) {
  const std::string source = nine_instruments() + R"(instrument 20 bright
  modulator mult=7 ksl=1 level=33 attack=12 decay=3 sustain=9 release=4 am vib hold ksr wave=2
  carrier   mult=15 ksl=2 level=5 attack=1 decay=14 sustain=0 release=15 wave=3
  feedback=6 additive finetune=9
order 2 0 2 loop 1
pattern 0
00 | C-0 .. | B-7 F3 | off | @bright | @7 | C#4 1A | --- D0 | --- | ---
pattern 2
63 | --- | --- | --- | --- | --- | --- | --- | --- | E-4
)";
  std::vector<uint8_t> m;
  std::string error;
  ASSERT_TRUE(parse_tune_source("t.tune", source, &m, &error)) << error;
  ASSERT_EQ(m.size(), 0x633u + 3 * 1152) << "patterns 0..2 are held, 1 left empty";
  const uint8_t* ins = m.data() + 20 * 12;
  EXPECT_EQ(ins[0], 0x0F);  // carrier: mult 15
  EXPECT_EQ(ins[1], 0xF7);  // modulator: am vib hold ksr, mult 7
  // The module keeps the key scale level with bit 7 as the exclusive or of the chip's bits.
  EXPECT_EQ(ins[2], 0x80 | 5);   // chip 10 -> stored 10
  EXPECT_EQ(ins[3], 0xC0 | 33);  // chip 01 -> stored 11
  EXPECT_EQ(ins[4], 0x1E);
  EXPECT_EQ(ins[5], 0xC3);
  EXPECT_EQ(ins[6], 0x0F);
  EXPECT_EQ(ins[7], 0x94);
  EXPECT_EQ(ins[8], 6 << 1 | 1);
  EXPECT_EQ(ins[9], 3);
  EXPECT_EQ(ins[10], 2);
  EXPECT_EQ(ins[11], 0x90);  // fine-tune in the high nibble
  const uint8_t* order = m.data() + 0x600;
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], 2);
  EXPECT_EQ(order[3], 0x81) << "play goes on at position 1";
  for (int i = 4; i < 51; ++i) EXPECT_EQ(order[i], 0xFF) << i;
  const uint8_t* row0 = m.data() + 0x633;
  const uint8_t expected_row0[18] = {1, 0, 96, 0xF3, 0x7F, 0, 0x80, 20, 0x80, 7, 50, 0x1A, 0, 0xD0, 0, 0, 0, 0};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(row0[i], expected_row0[i]) << "byte " << i;
  EXPECT_EQ(m[0x633 + 2 * 1152 + 63 * 18 + 16], 53) << "pattern 2, row 63, channel 8";
}

// Each source holds one mistake; the message names the file and the line it is on.
TEST(TuneSource, RefusesMistakesWithFileAndLine) {
  const std::string good_order = "order 0\n";
  const std::string ins = nine_instruments();  // 36 lines
  struct Case {
    std::string source;
    const char* message;  // "t.tune:LINE: ..." beginning
  } cases[] = {
      {ins + good_order + "pattern 0\n00 | C-4 | --- | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: a row has 9 cells, this one 8"},
      {ins + good_order + "pattern 0\n00 | H-4 | --- | --- | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: channel 0: 'H-4' is not a note"},
      {ins + good_order + "pattern 0\n00 | C-8 | --- | --- | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: channel 0: 'C-8' is not a note"},
      {ins + good_order + "pattern 0\n00 | --- | C-4 47 | --- | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: channel 1: effect 47 is not one the tracker plays"},
      {ins + good_order + "pattern 0\n00 | --- | --- | @nobody | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: channel 2: unknown instrument 'nobody'"},
      {ins + good_order + "pattern 0\n00 | --- | --- | @voice1 A3 | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: channel 2: an instrument load takes no effect"},
      {ins + good_order + "pattern 0\n05 | --- | --- | --- | --- | --- | --- | --- | --- | ---\n"
                          "05 | --- | --- | --- | --- | --- | --- | --- | --- | ---\n",
       "t.tune:40: row 05 comes after row 5"},
      {ins + good_order + "pattern 0\n64 | --- | --- | --- | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: a row starts with its number 00..63"},
      {ins + "order 0 3\npattern 0\n", "t.tune:37: the order list names pattern 3, which is not defined"},
      {ins + "order\npattern 0\n", "t.tune:37: the order list names no pattern"},
      {ins + "order 0 loop 1\npattern 0\n", "t.tune:37: the loop position is past the end"},
      {ins + "order 50\n", "t.tune:37: pattern numbers are 0..49"},
      {ins + "pattern 0\n", "t.tune:37: the source has no order list"},
      {ins + good_order + "pattern 0\npattern 0\n", "t.tune:39: pattern 0 is defined twice"},
      {ins + good_order + "pattern 0\n00 | --- D4 | --- | --- | --- | --- | --- | --- | --- | ---\n",
       "t.tune:39: the jump goes to position 5, past the order list"},
      {"instrument 0 a\n modulator mult=16\n", "t.tune:2: mult must be 0..15, not '16'"},
      {"instrument 0 a\n carrier level=64\n", "t.tune:2: level must be 0..63"},
      {"instrument 0 a\n carrier loud\n", "t.tune:2: unknown operator setting 'loud'"},
      {"instrument 0 a\n carrier mult=1\n feedback=8\n", "t.tune:3: feedback must be 0..7"},
      {"instrument 0 a\n carrier mult=1\n stereo\n", "t.tune:3: unknown instrument setting 'stereo'"},
      {"instrument 0 a\n carrier mult=1\norder 0\n", "t.tune:3: instrument 0 needs both a modulator and a carrier"},
      {"instrument 128 a\n", "t.tune:1: expected 'instrument NUMBER NAME' with NUMBER 0..127"},
      {ins + "instrument 3 again\n", "t.tune:37: instrument 3 is defined twice"},
      {ins + "instrument 30 voice2\n", "t.tune:37: instrument name 'voice2' is taken"},
      {"modulator mult=1\n", "t.tune:1: 'modulator' outside an instrument"},
      {"tempo 125\n", "t.tune:1: expected 'instrument', 'pattern' or 'order'"},
      {"order 0\npattern 0\n", "t.tune:1: instrument 0 is missing: channel 0 starts with it"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> m;
    std::string error;
    EXPECT_FALSE(parse_tune_source("t.tune", c.source, &m, &error)) << c.message;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "wanted: " << c.message << "\ngot:    " << error;
  }
}

// The compiler that the build runs stops on a bad source with its file and line and a failing
// status, so that the build fails there; a good source becomes a module of the right size.
TEST(TuneCompiler, FailsTheBuildOnABadSource) {
  const std::string compiler = std::string(KWZ_BINARY_DIR) + "/tools/tune_compiler";
  {
    std::ofstream bad("bad.tune");
    bad << nine_instruments() << "order 0\npattern 0\n00 | C-4 | --- | --- | --- | ---\n";
  }
  FILE* p = popen((compiler + " bad.tune bad.cpp sym 0 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char text[512] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, p);
  const int status = pclose(p);
  EXPECT_NE(status, 0);
  EXPECT_EQ(std::string(text, n), "bad.tune:39: a row has 9 cells, this one 5\n");

  {
    std::ofstream good("good.tune");
    good << nine_instruments() << "order 0\npattern 0\n";
  }
  EXPECT_EQ(std::system((compiler + " good.tune good.hsc").c_str()), 0);
  std::ifstream module("good.hsc", std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<long>(module.tellg()), 0x633 + 1152);
}

}  // namespace
