// The key script grammar and its timing in a headless run.
#include <gtest/gtest.h>

#include "console/console.h"
#include "machine_fixture.h"
#include "machine/key_script.h"

namespace {

TEST(KeyScript, Grammar) {
  struct Case {
    const char* script;
    std::vector<std::pair<int, int>> keys;
  } cases[] = {
      {"ab", {{'a', 0x1E}, {'b', 0x30}}},
      {"<lt><Enter><S-Tab>", {{'<', 0x33}, {13, 0x1C}, {0, 0x0F}}},
      {"<F10><F1><Up><Down>", {{0, 0x44}, {0, 0x3B}, {0, 0x48}, {0, 0x50}}},
      {"<C-a><C-z><x:e4><scan:85>", {{1, 0x1E}, {26, 0x2C}, {0xE4, 0}, {0, 0x85}}},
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
