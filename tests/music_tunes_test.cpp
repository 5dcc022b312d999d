// The four built-in tunes as the programs need them: each a module an HSC player takes, that
// holds every pattern its order list names, plays at least 45 s before it loops, and uses at
// least six channels.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "appform/tunes.h"
#include "machine/opl2.h"
#include "music/hsc_layout.h"
#include "music/replay.h"
#include "reqform/tunes.h"

namespace {

const HscModule* const tunes[] = {&appform_tune_0, &appform_tune_1, &appform_tune_2, &reqform_tune};

TEST(BuiltInTunes, AreWholeLongAndFull) {
  for (const HscModule* tune : tunes) {
    SCOPED_TRACE(tune->name);
    ASSERT_GE(tune->size, 2739u);
    ASSERT_LE(tune->size, 59188u);
    ASSERT_EQ((tune->size - hsc_pattern_offset) % hsc_pattern_bytes, 0u);
    const uint32_t patterns = (tune->size - hsc_pattern_offset) / hsc_pattern_bytes;
    const uint8_t* order = tune->data + hsc_order_offset;
    ASSERT_LT(order[0], 0x80) << "the order list starts on a pattern";
    std::set<int> channels;
    int positions = 0;
    for (; positions < hsc_positions && order[positions] < 0x80; ++positions) {
      ASSERT_LT(order[positions], patterns) << "position " << positions;
      const uint8_t* p = tune->data + hsc_pattern_offset + order[positions] * hsc_pattern_bytes;
      for (int cell = 0; cell < hsc_rows * hsc_channels; ++cell)
        if (p[cell * hsc_cell_bytes] >= 1 && p[cell * hsc_cell_bytes] <= 96)
          channels.insert(cell % hsc_channels);
    }
    EXPECT_GE(channels.size(), 6u);

    // Played until the position first goes back: the loop.
    opl2_emulate_off();
    replay_start(*tune);
    int ticks = 0, last = 0;
    for (; ticks < 5000; ++ticks) {
      replay_tick();
      if (music_player.position < last) break;
      last = music_player.position;
    }
    EXPECT_EQ(last, positions) << "every position is played, then the loop is taken";
    EXPECT_GE(ticks * 65536.0 / 1193182, 45.0) << "seconds before the loop";
  }
}

}  // namespace
