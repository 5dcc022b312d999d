// The four built-in tunes as the programs need them: each a module an HSC player takes, that
// holds every pattern its order list names, plays at least 45 s before it loops, and uses at
// least six channels.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "machine/opl2.h"
#include "music/replay.h"
#include "music/tunes.h"

namespace {

const HscModule* const tunes[] = {&appform_tune_0, &appform_tune_1, &appform_tune_2, &reqform_tune};

TEST(BuiltInTunes, AreWholeLongAndFull) {
  for (const HscModule* tune : tunes) {
    SCOPED_TRACE(tune->name);
    ASSERT_GE(tune->size, 2739u);
    ASSERT_LE(tune->size, 59188u);
    ASSERT_EQ((tune->size - 0x633) % 1152, 0u);
    const uint32_t patterns = (tune->size - 0x633) / 1152;
    const uint8_t* order = tune->data + 0x600;
    ASSERT_LT(order[0], 0x80) << "the order list starts on a pattern";
    std::set<int> channels;
    int positions = 0;
    for (; positions < 51 && order[positions] < 0x80; ++positions) {
      ASSERT_LT(order[positions], patterns) << "position " << positions;
      const uint8_t* p = tune->data + 0x633 + order[positions] * 1152;
      for (int cell = 0; cell < 64 * 9; ++cell)
        if (p[cell * 2] >= 1 && p[cell * 2] <= 96) channels.insert(cell % 9);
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
