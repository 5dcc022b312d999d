// The key script grammar and its timing in a headless run.
#include <gtest/gtest.h>

#include "console/console.h"
#include "machine_fixture.h"
#include "machine/key_script.h"

namespace {

// The pairs a PC keyboard gives (IBM PC/AT scan code set 1, the BIOS's codes for extended
// keys), written out here: letters, digits, punctuation and shifted keys by their key's code.
TEST(KeyScript, Grammar) {
  struct Case {
    const char* script;
    std::vector<std::pair<int, int>> keys;
  } cases[] = {
      {"ab", {{'a', 0x1E}, {'b', 0x30}}},
      {"QZ", {{'Q', 0x10}, {'Z', 0x2C}}},
      {"0189", {{'0', 0x0B}, {'1', 0x02}, {'8', 0x09}, {'9', 0x0A}}},
      {".,/-=;'",
       {{'.', 0x34}, {',', 0x33}, {'/', 0x35}, {'-', 0x0C}, {'=', 0x0D}, {';', 0x27}, {'\'', 0x28}}},
      {"[]\\`", {{'[', 0x1A}, {']', 0x1B}, {'\\', 0x2B}, {'`', 0x29}}},
      {"!@#$%^&*()_+", {{'!', 0x02}, {'@', 0x03}, {'#', 0x04}, {'$', 0x05}, {'%', 0x06}, {'^', 0x07},
                        {'&', 0x08}, {'*', 0x09}, {'(', 0x0A}, {')', 0x0B}, {'_', 0x0C}, {'+', 0x0D}}},
      {"{}|~:\"?",
       {{'{', 0x1A}, {'}', 0x1B}, {'|', 0x2B}, {'~', 0x29}, {':', 0x27}, {'"', 0x28}, {'?', 0x35}}},
      {"<lt>> <Space>", {{'<', 0x33}, {'>', 0x34}, {' ', 0x39}, {' ', 0x39}}},
      {"<Enter><Tab><S-Tab><Esc><BS>", {{13, 0x1C}, {9, 0x0F}, {0, 0x0F}, {27, 0x01}, {8, 0x0E}}},
      {"<F10><F1><F11><F12><Up><Down>",
       {{0, 0x44}, {0, 0x3B}, {0, 0x85}, {0, 0x86}, {0, 0x48}, {0, 0x50}}},
      {"<Home><End><PgUp><PgDn><Ins><Del>",
       {{0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53}}},
      {"<S-F1><C-F1><A-F1><C-Up><A-Left>",
       {{0, 0x54}, {0, 0x5E}, {0, 0x68}, {0, 0x8D}, {0, 0x9B}}},
      {"<C-a><C-z><C-Enter>", {{1, 0x1E}, {26, 0x2C}, {10, 0x1C}}},
      {"<A-x><A-1><A-0><A-->", {{0, 0x2D}, {0, 0x78}, {0, 0x81}, {0, 0x82}}},
      {"<x:e4><scan:85>", {{0xE4, 0}, {0, 0x85}}},
      {"<Break>", {{0, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(parse_key_script(c.script, false, &keys, &error)) << c.script << error;
    ASSERT_EQ(keys.size(), c.keys.size()) << c.script;
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].key.character, c.keys[i].first) << c.script << " #" << i;
      EXPECT_EQ(keys[i].key.scan, c.keys[i].second) << c.script << " #" << i;
      EXPECT_EQ(keys[i].is_break, c.keys[i] == std::make_pair(0, 0)) << c.script << " #" << i;
    }
  }
}

TEST(KeyScript, BadTokensAreNamedWithTheirPosition) {
  struct Case {
    const char* script;
    const char* message_part;
  } cases[] = {
      {"ab<Foo>", "<Foo> at position 3"},
      {"<x:00>", "<x:00> at position 1"},
      {"<x:123>", "hex byte"},
      {"<wait:x>", "milliseconds"},
      {"a<Enter", "no closing"},
      {"\t", "not printable"},
      {"<S-a>", "<S-a> at position 1 is no key of its own"},
      {"<C-1>", "no key of its own"},
      {"<A-Space>", "no key of its own"},
      {"<S-Up>", "no key of its own"},
      {"<Q-a>", "unknown key <Q-a>"},
      {"<F13>", "unknown key <F13>"},
      {"<C-ab>", "unknown key <C-ab>"},
      {"<enter>", "unknown key <enter>"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    EXPECT_FALSE(parse_key_script(c.script, false, &keys, &error)) << c.script;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.script << ": " << error;
  }
  std::vector<ScriptKey> keys;
  std::string error;
  EXPECT_TRUE(parse_key_script("a\nb\r\n", true, &keys, &error));
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_FALSE(parse_key_script("a\n<Nope>", true, &keys, &error));
  EXPECT_NE(error.find("line 2, column 1"), std::string::npos) << error;
}

using KeyTiming = MachineTest;

TEST_F(KeyTiming, AKeyIsDue30msAfterTheProgramAsks) {
  boot("a<wait:100>b");
  console_init();
  delay_ms(500);  // nobody asks: nothing is typed
  EXPECT_FALSE(pc.keyboard_count);
  const int64_t asked = pc.now_us;
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(pc.now_us, asked + 30000);
  const int64_t asked_again = pc.now_us;
  EXPECT_EQ(read_key(), 'b');
  EXPECT_EQ(pc.now_us, asked_again + 130000);
}

TEST_F(KeyTiming, AtKeysAreTypedAheadAndDroppedWhenTheBufferIsFull) {
  std::string script;
  for (int i = 0; i < 17; ++i) script += "<at:100>x";
  boot(script);
  console_init();
  delay_ms(200);
  EXPECT_EQ(pc.keyboard_count, 15);
  EXPECT_EQ(run_record.keys_dropped, 2);
  EXPECT_EQ(run_record.bells, 2);
}

}  // namespace
