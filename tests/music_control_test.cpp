// The three music commands and the replay's order list, run tick by tick on small modules:
// every note at its pitch, the loop at the song's end, the fade to silence with the replay
// still running, a stop during the fade, a stop with nothing playing, and a start over a
// running tune. Pitches are reckoned from the registers by the chip's documented formula.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "music/music.h"
#include "machine/opl2.h"
#include "music/replay.h"
#include "machine/pc.h"
#include "machine/record.h"
#include "tests/music_tunes_fixture.h"

namespace {

// The pitch a channel's registers ask for, by the OPL2's formula f = F * 49716 / 2^(20 - block)
// with the F-number in A0 and B0's low two bits and the block in B0's bits 2-4.
double channel_hz(int chan) {
  const int f_number = opl2.registers[0xA0 + chan] | (opl2.registers[0xB0 + chan] & 3) << 8;
  const int block = (opl2.registers[0xB0 + chan] >> 2) & 7;
  return f_number * 49716.0 / std::pow(2.0, 20 - block);
}

// The pitch a tracker note is made to sound at. The tracker's F-numbers are the AdLib guide's:
// equal temperament at A = 440 Hz, starting at C sharp (the tracker's C of an octave is the C
// sharp of that octave, the octave being the chip's block), reckoned for a 50 kHz sample
// clock (a 3.6 MHz crystal / 72). On the chip's own 49716 Hz they come out 9.9 cents low.
double tracker_note_hz(int octave, int pitch_class) {
  const int semitones_from_a4 = (octave - 4) * 12 + pitch_class + 1 - 9;
  return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0) * 49716.0 / 50000.0;
}

// Within this of its pitch in cents: an F-number's rounding to a whole number.
constexpr double note_cents_tolerance = 1.5;
double cents(double hz, double reference_hz) { return 1200.0 * std::log2(hz / reference_hz); }

bool level_register(int reg) {
  const int x = reg - 0x40;
  return x >= 0 && x < 0x16 && (x & 7) < 6;
}

class MusicControl : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_reset();
    record_reset();
    opl2_emulate_off();
    std::memset(&music_player, 0, sizeof music_player);
    std::memset(opl2.registers, 0, sizeof opl2.registers);
  }
  void TearDown() override { music_stop(); }

  // Runs the timer tick n times as the PC would.
  void ticks(int n) {
    for (int i = 0; i < n; ++i)
      if (pc.timer_handler != nullptr) pc.timer_handler();
  }

  // The ticks (counted from 0) at which channel 0 was keyed on, with the pitch it sounded.
  // Register B0 is cleared before each tick, so that a key-on shows as its bit set again.
  std::vector<std::pair<int, double>> channel0_notes(int n) {
    std::vector<std::pair<int, double>> notes;
    for (int tick = 0; tick < n; ++tick) {
      opl2.registers[0xB0] = 0;
      ticks(1);
      if (opl2.registers[0xB0] & 0x20) notes.push_back({tick, channel_hz(0)});
    }
    return notes;
  }

  BuiltTune tune_;
};

// Every note of the eight octaves, played alone, sounds at its pitch.
TEST_F(MusicControl, EveryNoteSoundsAtItsPitch) {
  static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int octave = 0; octave <= 7; ++octave)
    for (int pitch_class = 0; pitch_class < 12; ++pitch_class) {
      SetUp();
      const std::string note = names[pitch_class] + std::to_string(octave);
      build_tune(nine_instruments() + "order 0\npattern 0\n" + row(0, 0, note), &tune_);
      music_start(tune_.module);
      ticks(1);
      ASSERT_TRUE(opl2.registers[0xB0] & 0x20) << note;
      const double hz = channel_hz(0);
      EXPECT_NEAR(cents(hz, tracker_note_hz(octave, pitch_class)), 0, note_cents_tolerance)
          << note << " sounds at " << hz << " Hz";
      music_stop();
    }
}

// The song's end (0xFF) continues at position 0 and a jump 0x80 + n at position n, each on
// the very next row: no row is skipped, none is played twice.
TEST_F(MusicControl, OrderListLoopsWithoutPause) {
  struct Case {
    const char* order;
    std::vector<int> ticks;  // when channel 0's notes are keyed (rows every 2 ticks)
    std::vector<int> notes;  // and their pitch classes
  } cases[] = {
      {"order 0 1", {0, 128, 254, 256, 384, 510, 512}, {0, 2, 4, 0, 2, 4, 0}},
      {"order 0 1 loop 1", {0, 128, 254, 256, 382, 384, 510, 512}, {0, 2, 4, 2, 4, 2, 4, 2}},
  };
  for (const Case& c : cases) {
    SetUp();
    // Pattern 0: C at row 0. Pattern 1: D at row 0, E at row 63.
    build_tune(nine_instruments() + c.order + "\npattern 0\n" + row(0, 0, "C-4") +
                   "pattern 1\n" + row(0, 0, "D-4") + row(63, 0, "E-4"),
               &tune_);
    music_start(tune_.module);
    const auto notes = channel0_notes(513);
    ASSERT_EQ(notes.size(), c.ticks.size()) << c.order;
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(notes[i].first, c.ticks[i]) << c.order << ", note " << i;
      EXPECT_NEAR(cents(notes[i].second, tracker_note_hz(4, c.notes[i])), 0, note_cents_tolerance)
          << c.order << ", note " << i;
    }
    music_stop();
  }
}

// 63 ticks after the fade every operator is at the chip's lowest level, the replay still
// plays rows (a later note is keyed and its instrument's levels come in faded too), and the
// level stays there.
TEST_F(MusicControl, FadeSilencesIn63TicksWhileTheReplayRuns) {
  build_tune(nine_instruments() + "order 0\npattern 0\n" + row(0, 0, "C-4") +
                 row(40, 3, "@voice5") + row(50, 0, "G-4"),
             &tune_);
  music_start(tune_.module);
  ticks(10);
  music_fade();
  EXPECT_EQ(music_player.fade_level, 0) << "the fade starts with the next tick";
  ticks(62);
  EXPECT_EQ(music_player.fade_level, 62);
  EXPECT_NE(opl2.registers[0x43] & 63, 63) << "channel 0's carrier is not silent before tick 63";
  ticks(1);
  for (int reg = 0x40; reg <= 0x55; ++reg)
    if (level_register(reg)) {
      EXPECT_EQ(opl2.registers[reg] & 63, 63) << std::hex << reg;
    }
  ticks(40);  // past row 50's note
  EXPECT_TRUE(music_player.running);
  EXPECT_EQ(music_player.fade_level, 63);
  EXPECT_NEAR(cents(channel_hz(0), tracker_note_hz(4, 7)), 0, note_cents_tolerance)
      << "row 50's G was played";
  EXPECT_TRUE(opl2.registers[0xB0] & 0x20);
  for (int reg = 0x40; reg <= 0x55; ++reg)
    if (level_register(reg)) {
      EXPECT_EQ(opl2.registers[reg] & 63, 63) << std::hex << reg;
    }
}

// A stop gives the tick back and keys every channel off with the fastest release, at once,
// whether or not the fade has ended; afterwards the tick reaches nothing.
TEST_F(MusicControl, StopSilencesAtOnceWithTheFastestRelease) {
  build_tune(nine_instruments() + "order 0\npattern 0\n" + full_row(0, "A-4"), &tune_);
  music_start(tune_.module);
  ticks(5);
  music_fade();
  ticks(20);
  for (int chan = 0; chan < 9; ++chan) ASSERT_TRUE(opl2.registers[0xB0 + chan] & 0x20) << chan;
  music_stop();
  EXPECT_EQ(pc.timer_handler, nullptr);
  EXPECT_FALSE(music_player.running);
  constexpr int ops[] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  for (int chan = 0; chan < 9; ++chan) {
    EXPECT_FALSE(opl2.registers[0xB0 + chan] & 0x20) << "channel " << chan;
    EXPECT_EQ(opl2.registers[0x80 + ops[chan]] & 0x0F, 0x0F) << "channel " << chan;
    EXPECT_EQ(opl2.registers[0x83 + ops[chan]] & 0x0F, 0x0F) << "channel " << chan;
  }
  ASSERT_EQ(run_record.music_count(), 3);
  EXPECT_STREQ(run_record.music[2].op, "stop");
}

TEST_F(MusicControl, StopWithoutAReplayDoesNothing) {
  void (*other)() = [] {};
  pc.timer_handler = other;
  music_stop();
  EXPECT_EQ(pc.timer_handler, other) << "the tick is not ours to take";
  for (int reg = 0; reg < 256; ++reg) EXPECT_EQ(opl2.registers[reg], 0) << std::hex << reg;
  ASSERT_EQ(run_record.music_count(), 1);
  EXPECT_STREQ(run_record.music[0].op, "stop");
  pc.timer_handler = nullptr;
}

// A start over a running, fading tune stops it and begins the new one from the start: the
// chip as a first start leaves it, position 0, row 0, speed 2, full volume. The handler the
// tick had before the first start is the one a stop puts back.
TEST_F(MusicControl, StartWhilePlayingBeginsAfresh) {
  BuiltTune other;
  build_tune(nine_instruments() + "order 0\npattern 0\n" + row(0, 1, "C-5 F4"), &tune_);
  build_tune(nine_instruments() + "order 0 0\npattern 0\n" + row(0, 2, "E-3"), &other, 1);
  music_start(other.module);
  uint8_t fresh[256];
  std::memcpy(fresh, opl2.registers, sizeof fresh);
  music_stop();

  void (*previous)() = [] {};
  pc.timer_handler = previous;
  music_start(tune_.module);
  ticks(300);
  music_fade();
  ticks(30);
  ASSERT_EQ(music_player.speed, 5);
  music_start(other.module);
  EXPECT_EQ(music_player.module, &other.module);
  EXPECT_EQ(music_player.position, 0);
  EXPECT_EQ(music_player.row, 0);
  EXPECT_EQ(music_player.speed, 2);
  EXPECT_EQ(music_player.fade_level, 0);
  EXPECT_FALSE(music_player.fading);
  EXPECT_EQ(std::memcmp(opl2.registers, fresh, sizeof fresh), 0);
  ticks(1);
  EXPECT_NEAR(cents(channel_hz(2), tracker_note_hz(3, 4)), 0, note_cents_tolerance)
      << "the new tune's first row plays on the first tick";
  music_stop();
  EXPECT_EQ(pc.timer_handler, previous);
  pc.timer_handler = nullptr;
}

}  // namespace
