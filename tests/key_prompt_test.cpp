// The key prompt's frames cell by cell, glyph and colour, against the frame table written out
// as colour runs; both programs' prompts; a key already waiting; a long wait; and the key left
// unread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "forms/key_prompt.h"
#include "watched_machine.h"

namespace {

struct ColourRun {
  uint8_t colour;
  const char* text;  // code page 437; "\x01" stands for the program's first letter
};

// The frames as colour runs from the first cell on. Glyphs: 197 ┼, 231 τ, 224 α, 215 ╫,
// 198 ╞, 238 ε, 157 ¥.
const std::vector<ColourRun> frames[13] = {
    {{7, "\x01"}, {8, "rash a key"}},
    {{15, "\xC5"}, {7, "r"}, {8, "ash a key"}},
    {{7, "\x01"}, {15, "\xE7"}, {7, "a"}, {8, "sh a key"}},
    {{8, "\x01"}, {7, "r"}, {15, "\xE0"}, {7, "s"}, {8, "h a key"}},
    {{8, "\x01r"}, {7, "a"}, {15, "$"}, {7, "h"}, {8, " a key"}},
    {{8, "\x01ra"}, {7, "s"}, {15, "\xD7"}, {8, " a key"}},
    {{8, "\x01ras"}, {7, "h a"}, {8, " key"}},
    {{8, "\x01rash "}, {15, "\xE0"}, {8, " key"}},
    {{8, "\x01rash "}, {7, "a k"}, {8, "ey"}},
    {{8, "\x01rash a "}, {15, "\xC6"}, {7, "e"}, {8, "y"}},
    {{8, "\x01rash a "}, {7, "k"}, {15, "\xEE"}, {7, "y"}},
    {{8, "\x01rash a k"}, {7, "e"}, {15, "\x9D"}},
    {{8, "\x01rash a ke"}, {7, "y"}},
};

class KeyPrompt : public WatchedMachineTest {
 protected:
  // Checks the picture at a wait against frame k (1..13) of the prompt at place.
  void expect_frame(const ScreenPicture& s, const KeyPromptPlace& place, int k) {
    int column = place.column;
    for (const ColourRun& run : frames[k - 1]) {
      for (const char* p = run.text; *p != 0; ++p, ++column) {
        const uint8_t glyph = *p == '\x01' ? place.first_letter : static_cast<uint8_t>(*p);
        EXPECT_EQ(char_in(s, column, place.row), glyph) << "frame " << k << ", column " << column;
        EXPECT_EQ(attr_in(s, column, place.row), run.colour) << "frame " << k << ", column " << column;
      }
    }
    EXPECT_EQ(column, place.column + 11);
  }

  // Everything outside the prompt's 11 cells is as it was before the prompt.
  void expect_only_prompt_cells(const ScreenPicture& before, const ScreenPicture& s,
                                const KeyPromptPlace& place) {
    for (int i = 0; i < 4000; ++i) {
      const int cell = i / 2, column = cell % 80 + 1, row = cell / 80 + 1;
      const bool inside = row == place.row && column >= place.column && column < place.column + 11;
      if (!inside) {
        ASSERT_EQ(before[i], s[i]) << "column " << column << ", row " << row;
      }
    }
  }

  ScreenPicture painted_screen() {
    for (int i = 0; i < 4000; i += 2) {
      pc.text_memory[i] = static_cast<uint8_t>('A' + i % 26);
      pc.text_memory[i + 1] = 0x1E;
    }
    ScreenPicture s;
    std::memcpy(s.data(), pc.text_memory, 4000);
    return s;
  }
};

// The two programs' prompts ("Crash a key", "trash a key" at their places).
const KeyPromptPlace crash_prompt{'C', 69, 24};
const KeyPromptPlace trash_prompt{'t', 35, 23};

TEST_F(KeyPrompt, TwoSecondsShowThirteenFramesAndSevenMoreForBothPrograms) {
  for (const KeyPromptPlace* place : {&crash_prompt, &trash_prompt}) {
    watch("<at:2000>x");
    const ScreenPicture before = painted_screen();
    key_prompt(*place);
    ASSERT_EQ(waits_.size(), 20u);
    for (size_t i = 0; i < waits_.size(); ++i) {
      EXPECT_EQ(waits_[i].at_us, static_cast<int64_t>(i) * 100000);
      expect_frame(waits_[i].screen, *place, static_cast<int>(i % 13) + 1);
      expect_only_prompt_cells(before, waits_[i].screen, *place);
    }
    EXPECT_EQ(pc.now_us, 2000000);
    EXPECT_EQ(pc.keyboard_count, 1);  // the key is left waiting
    EXPECT_EQ(console.text_attribute & 0x0F, 8);  // frame 7 ends on a dark grey "y"
  }
}

TEST_F(KeyPrompt, AKeyAlreadyWaitingEndsItAfterTheFirstFrame) {
  watch("");
  keyboard_push(Keystroke{'q', 0x10});
  key_prompt(crash_prompt);
  ASSERT_EQ(waits_.size(), 1u);
  expect_frame(waits_[0].screen, crash_prompt, 1);
  EXPECT_EQ(pc.now_us, 100000);
  Keystroke k;
  ASSERT_TRUE(keyboard_peek(&k));
  EXPECT_EQ(k.character, 'q');
  EXPECT_EQ(console.text_attribute & 0x0F, 8);
}

}  // namespace
