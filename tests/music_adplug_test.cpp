// Our replay against an independent player: AdPlug's own HSC player, fed the same module
// through a chip that only keeps its registers, must leave the same OPL2 register state after
// every tick. Compared is the state, not the write sequence: AdPlug makes many redundant
// writes. Where our replay does more than AdPlug's (the fade), the difference is stated and
// checked exactly.
#include <adplug/hsc.h>
#include <binstr.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "appform/tunes.h"
#include "machine/opl2.h"
#include "music/replay.h"
#include "tests/music_tunes_fixture.h"
#include "reqform/tunes.h"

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

// AdPlug leaves its channels' slides, frequencies and key registers unset at a start (only
// their instruments are set); zeroed here, as our replay starts them, so that runs repeat.
class ReferencePlayer : public ChscPlayer {
 public:
  explicit ReferencePlayer(Copl* chip) : ChscPlayer(chip) {}
  void clear_channels() {
    for (hscchan& c : channel) {
      c.slide = 0;
      c.freq = 0;
    }
    std::memset(adl_freq, 0, sizeof adl_freq);
  }
};

// Every note and effect of the format, in one module: slides, feedback, the three level
// effects, speeds, a break, a jump, the fade-in, the rhythm mode, key-offs, instrument loads,
// instruments with key scaling, fine-tune and the additive connection.
std::string effects_source() {
  std::string s;
  for (int i = 0; i < 10; ++i)
    s += "instrument " + std::to_string(i) + " v" + std::to_string(i) + "\n modulator mult=" +
         std::to_string(i + 1) + " level=" + std::to_string(10 + i) + " ksl=" + std::to_string(i % 4) +
         " attack=15 decay=4 sustain=4 release=6 hold vib\n carrier mult=1 level=" +
         std::to_string(i) + " ksl=" + std::to_string((i + 1) % 4) +
         " attack=14 decay=2 sustain=2 release=5 am wave=" + std::to_string(i % 4) +
         "\n feedback=" + std::to_string(i % 8) + (i % 3 == 0 ? " additive" : " fm") +
         " finetune=" + std::to_string(i) + "\n";
  return s + R"(order 0 1 2
pattern 0
00 | C-4 .. | E-4 13 | G-4 24 | C-3 63 | A-4 A5 | B-4 B7 | D-5 C3 | E-2 .. | F-6 C9
02 | --- 12 | --- 21 | off    | @v9    | --- 1F | --- 2F | --- A0 | --- B0 | --- 64
04 | C#4 F0 | ---    | A#1 17 | D-3 .. | off    | ---    | ---    | ---    | ---
06 | ---    | F-7 F2 | ---    | ---    | ---    | C-0 .. | B-7 1F | ---    | ---
10 | D-4 03 | E-4 .. | ---    | ---    | ---    | ---    | ---    | G-2 C0 | ---
20 | ---    | ---    | ---    | ---    | ---    | ---    | C-2 05 | C-5 .. | C-6 ..
22 | ---    | ---    | ---    | ---    | ---    | ---    | D-2 .. | off    | D-6 ..
24 | ---    | ---    | ---    | ---    | ---    | ---    | C-2 06 | C-5 .. | C-6 ..
30 | --- 01 | ---    | ---    | ---    | ---    | ---    | ---    | ---    | ---
31 | C-5 .. | ---    | ---    | ---    | ---    | ---    | ---    | ---    | ---
pattern 1
00 | G-4 .. | @v0    | ---    | ---    | ---    | ---    | ---    | ---    | ---
05 | --- 2F | C-4 6F | ---    | ---    | ---    | ---    | ---    | ---    | ---
10 | ---    | ---    | ---    | ---    | ---    | ---    | ---    | --- D1 | ---
11 | A-4 .. | ---    | ---    | ---    | ---    | ---    | ---    | ---    | ---
pattern 2
00 | B-4 F1 | off    | ---    | ---    | ---    | ---    | ---    | ---    | ---
40 | C-4 .. | ---    | ---    | ---    | ---    | ---    | ---    | ---    | @3
)";
}

struct Tune {
  const char* name;
  const HscModule* module;
};

void PrintTo(const Tune& t, std::ostream* os) { *os << t.name; }

BuiltTune effects;
const HscModule* effects_module() {
  if (effects.bytes.empty()) build_tune(effects_source(), &effects);
  return &effects.module;
}

const Tune tunes[] = {{"appform_0", &appform_tune_0}, {"appform_1", &appform_tune_1},
                      {"appform_2", &appform_tune_2}, {"reqform", &reqform_tune},
                      {"effects", nullptr}};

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
    module_ = GetParam().module != nullptr ? GetParam().module : effects_module();
    MemoryProvider provider(*module_);
    ASSERT_TRUE(reference_.load(std::string(GetParam().name) + ".hsc", provider))
        << "AdPlug refuses the module";
    reference_.clear_channels();
    replay_start(*module_);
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

  const HscModule* module_ = nullptr;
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
