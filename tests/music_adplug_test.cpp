// Our replay against an independent player: AdPlug's own HSC player, fed the same module
// through a chip that only keeps its registers, must leave the same OPL2 register state after
// every tick. Compared is the state, not the write sequence: AdPlug makes many redundant
// writes. Where our replay does more than AdPlug's (the fade), the difference is stated and
// checked exactly.
#include <adplug/hsc.h>
#include <binstr.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "music/opl2.h"
#include "music/replay.h"
#include "music/tunes.h"

namespace {

// The OPL2 as AdPlug's player sees it here: registers only.
class RegisterChip : public Copl {
 public:
  void write(int reg, int val) override { registers[reg & 0xFF] = static_cast<uint8_t>(val); }
  void init() override { std::memset(registers, 0, sizeof registers); }
  uint8_t registers[256] = {};
};

class MemoryProvider : public CFileProvider {
 public:
  explicit MemoryProvider(const HscModule& m) : module_(m) {}
  binistream* open(std::string) const override {
    auto* s = new binisstream(const_cast<uint8_t*>(module_.data), module_.size);
    s->setFlag(binio::BigEndian, false);
    return s;
  }
  void close(binistream* f) const override { delete f; }

 private:
  const HscModule& module_;
};

// AdPlug leaves its channel state unset at a start; zeroed here so that the runs repeat.
class ReferencePlayer : public ChscPlayer {
 public:
  explicit ReferencePlayer(Copl* chip) : ChscPlayer(chip) {}
  void clear_channels() {
    std::memset(channel, 0, sizeof channel);
    std::memset(adl_freq, 0, sizeof adl_freq);
  }
};

struct Tune {
  const char* name;
  const HscModule* module;
};

const Tune tunes[] = {{"appform_0", &appform_tune_0}, {"appform_1", &appform_tune_1},
                      {"appform_2", &appform_tune_2}, {"reqform", &reqform_tune}};

constexpr int ticks_compared = 3000;  // past the loop point of every tune

bool is_level_register(int reg) {
  const int x = reg - 0x40;
  return x >= 0 && x < 0x16 && (x & 7) < 6;
}

// The first register that differs, as "register 0xNN: ours 0xNN, AdPlug's 0xNN", or "".
std::string compare(const uint8_t* reference, int fade_level) {
  for (int reg = 0x01; reg <= 0xF5; ++reg) {
    int expected = reference[reg];
    // The fade scales every level register on its way to the chip; AdPlug's player has none.
    if (is_level_register(reg)) {
      const int level = expected & 63;
      expected = (expected & 0xC0) | (level + (63 - level) * fade_level / 63);
    }
    if (opl2.registers[reg] == expected) continue;
    char text[80];
    std::snprintf(text, sizeof text, "register 0x%02X: ours 0x%02X, AdPlug's 0x%02X", reg,
                  opl2.registers[reg], expected);
    return text;
  }
  return "";
}

class AgainstAdplug : public ::testing::TestWithParam<Tune> {
 protected:
  void SetUp() override {
    opl2_emulate_off();
    MemoryProvider provider(*GetParam().module);
    ASSERT_TRUE(reference_.load(std::string(GetParam().name) + ".hsc", provider))
        << "AdPlug refuses the module";
    reference_.clear_channels();
    replay_start(*GetParam().module);
  }

  // Runs both players tick by tick; the fade starts after fade_from ticks (-1: never).
  void run(int fade_from) {
    for (int tick = 0; tick < ticks_compared; ++tick) {
      if (tick == fade_from) replay_fade();
      reference_.update();
      replay_tick();
      const std::string difference = compare(chip_.registers, music_player.fade_level);
      ASSERT_EQ(difference, "") << GetParam().name << " after tick " << tick << " (position "
                                << music_player.position << ", row " << music_player.row << ")";
    }
  }

  RegisterChip chip_;
  ReferencePlayer reference_{&chip_};
};

TEST_P(AgainstAdplug, SameRegistersAfterEveryTick) { run(-1); }

// During and after the fade, every level register is the tune's level scaled toward 63 by
// the fade level, and every other register is as AdPlug's player leaves it.
TEST_P(AgainstAdplug, FadeScalesOnlyTheLevels) {
  run(700);
  EXPECT_EQ(music_player.fade_level, 63);
  EXPECT_TRUE(music_player.running);
}

INSTANTIATE_TEST_SUITE_P(Tunes, AgainstAdplug, ::testing::ValuesIn(tunes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
