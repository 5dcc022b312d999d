// The fader: step counts, end values, one DAC write per frame at the retrace's leading edge.
#include <gtest/gtest.h>

#include <cstring>

#include "console/fader.h"
#include "machine_fixture.h"

namespace {

class FaderTest : public MachineTest {
 protected:
  // Counts the frames a call takes.
  template <typename F>
  int64_t frames_of(F f) {
    const int64_t before = pc.frames;
    f();
    return pc.frames - before;
  }
};

TEST_F(FaderTest, FadeOutReachesBlackIn63FramesFromAnyPalette) {
  read_palette();
  EXPECT_EQ(0, std::memcmp(current_palette.components, vga_default_palette, 768));
  EXPECT_EQ(frames_of([] { fade_out(); }), 63);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(pc.dac.entries[i], 0) << i;
  // Already black: still 63 frames.
  EXPECT_EQ(frames_of([] { fade_out(); }), 63);
}

TEST_F(FaderTest, FadeInEndsExactlyOnTheTarget) {
  read_palette();
  keep_saved_palette();
  fade_out();
  EXPECT_EQ(frames_of([] { fade_to(saved_palette, 1); }), 63);
  EXPECT_EQ(0, std::memcmp(current_palette.components, saved_palette.components, 768));
  EXPECT_EQ(0, std::memcmp(pc.dac.entries, saved_palette.components, 768));
  // Target equal to the current palette: still 63 frames.
  EXPECT_EQ(frames_of([] { fade_to(saved_palette, 1); }), 63);
}

TEST_F(FaderTest, StepsLargerThanOne) {
  struct Case {
    uint8_t step;
    int frames;
    uint8_t from, target, result;
  } cases[] = {
      {2, 31, 0, 63, 62},   // 62 units of travel
      {3, 21, 0, 63, 63},
      {2, 31, 63, 0, 1},
      {5, 12, 10, 12, 12},  // within a step lands at once
  };
  for (const Case& c : cases) {
    Palette target;
    std::memset(current_palette.components, c.from, 768);
    std::memset(target.components, c.target, 768);
    EXPECT_EQ(frames_of([&] { fade_to(target, c.step); }), c.frames) << int(c.step);
    EXPECT_EQ(current_palette.components[100], c.result) << int(c.step);
  }
}

TEST_F(FaderTest, WaitRetraceInARetraceWaitsForTheNextOne) {
  wait_retrace();
  const int64_t edge = pc.now_us;
  EXPECT_TRUE(in_retrace(pc.now_us));
  wait_retrace();
  EXPECT_EQ(pc.now_us, frame_start_us(frame_at(edge) + 1));
}

TEST_F(FaderTest, PaletteIsWrittenAtTheLeadingEdge) {
  read_palette();
  std::memset(current_palette.components, 0, 768);
  fade_to(current_palette, 1);
  // The last write happened at a leading edge, so the frame that follows shows it.
  EXPECT_EQ(pc.now_us, frame_start_us(frame_at(pc.now_us)));
}

TEST_F(FaderTest, ReadPaletteStartsAtEntryZero) {
  port_out(0x3C7, 17);
  port_in(0x3C9);
  read_palette();
  EXPECT_EQ(0, std::memcmp(current_palette.components, pc.dac.entries, 768));
}

}  // namespace
