// The field editor, run headless against screen memory: the frame in work and after it, the
// house style of typed characters, the full-field rule at widths 1 and 2, Backspace and its
// frame repair, the four exits and their tails, the keys it ignores, and the colours it leaves.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "forms/field_editor.h"
#include "machine/record.h"
#include "watched_machine.h"

namespace {

std::string text_of(const KString& s) { return std::string(reinterpret_cast<const char*>(s.chars), s.length); }

bool is_spinner(uint8_t ch) { return ch == '|' || ch == '/' || ch == '-' || ch == '\\'; }

class FieldEditor : public WatchedMachineTest {
 protected:
  std::string edit(const std::string& keys, int column, int row, int width, const char* value = "") {
    watch(keys);
    return text_of(edit_field(static_cast<int16_t>(column), static_cast<int16_t>(row),
                              static_cast<int16_t>(width), kstr(value)));
  }

  // The frame's characters and attributes at the moment of a wait (or now, without one).
  std::string frame_glyphs(const ScreenPicture& s, int column, int row, int width) const {
    std::string text;
    for (int c = column; c <= column + width + 3; ++c) text += static_cast<char>(char_in(s, c, row));
    return text;
  }
  ScreenPicture now() const {
    ScreenPicture s;
    std::memcpy(s.data(), pc.text_memory, 4000);
    return s;
  }
  // Two pictures agree everywhere but in one cell.
  static bool same_but(const ScreenPicture& a, const ScreenPicture& b, int column, int row) {
    for (int i = 0; i < 4000; ++i)
      if (a[i] != b[i] && i / 2 != (row - 1) * 80 + column - 1) return false;
    return true;
  }
};

TEST_F(FieldEditor, DrawsItsFrameWhiteSpinsAfterTheValueAndRedrawsItDim) {
  EXPECT_EQ(edit("<Enter>", 24, 5, 21), "");
  ASSERT_FALSE(waits_.empty());
  const ScreenPicture& first = waits_.front().screen;
  EXPECT_EQ(frame_glyphs(first, 24, 5, 21), ".:|" + std::string(20, '.') + ":.");
  for (int c = 24; c <= 48; ++c) EXPECT_EQ(attr_in(first, c, 5), 0x0F) << c;
  for (const WatchedWait& w : waits_) EXPECT_TRUE(is_spinner(char_in(w.screen, 26, 5)));
  EXPECT_EQ(frame_glyphs(now(), 24, 5, 21), ".:" + std::string(21, '.') + ":.");
  for (int c = 24; c <= 48; ++c) EXPECT_EQ(attr_in(now(), c, 5), 0x08) << c;
  EXPECT_EQ(char_in(now(), 23, 5), ' ');  // nothing outside the frame
  EXPECT_EQ(char_in(now(), 49, 5), ' ');
  EXPECT_EQ(pc.crtc.cursor_start, 0x0A);  // hidden
}

TEST_F(FieldEditor, RewritesTypedTextIntoTheHouseStyle) {
  EXPECT_EQ(edit("Mr.<Space>X-Ray<Space>2000<Enter>", 24, 5, 21), "mr$.x!ray.2ooo");
  EXPECT_EQ(frame_glyphs(now(), 24, 5, 21), ".:mr$.x!ray.2ooo" + std::string(7, '.') + ":.");
  for (int c = 26; c <= 39; ++c) EXPECT_EQ(attr_in(now(), c, 5), 0x07) << c;
  for (int c = 40; c <= 48; ++c) EXPECT_EQ(attr_in(now(), c, 5), 0x08) << c;
  EXPECT_EQ(where_x(), 40);  // after the last character
  EXPECT_EQ(where_y(), 5);
}

TEST_F(FieldEditor, EveryTypedByteIsStoredAsTheTableSays) {
  std::string keys;
  std::string expected;
  for (int c = 1; c <= 255; ++c) {
    if (c == 8 || c == 9 || c == 13 || c == 27) continue;
    char key[16];
    std::snprintf(key, sizeof key, "<x:%02X><Enter>", c);
    keys += key;
    uint8_t stored = static_cast<uint8_t>(c);
    if (c == ' ' || c == '(' || c == ')' || c == '+') stored = '.';
    if (c == '-' || c == '/') stored = '!';
    if (c == '.') stored = '$';
    if (c == '0') stored = 'o';
    if (c >= 'A' && c <= 'Z') stored = static_cast<uint8_t>(c + 32);
    expected += static_cast<char>(stored);
  }
  watch(keys + "<Break><Enter>");
  std::string got;
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string value = text_of(edit_field(30, 3, 1, KString{}));
    ASSERT_EQ(value.size(), 1u) << "key " << i;
    got += value;
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(text_of(edit_field(30, 3, 1, KString{})), "\x03");  // Ctrl+Break reads as 3
  EXPECT_EQ(run_record.bells, 2);  // the typed 7, echoed on typing and on the dim redraw
}

TEST_F(FieldEditor, WidthOneKeepsOnlyTheLastCharacter) {
  EXPECT_EQ(edit("yn<Enter>", 10, 3, 1), "n");
  const ScreenPicture& last = waits_.back().screen;
  EXPECT_EQ(char_in(last, 12, 3), 'n');
  EXPECT_TRUE(is_spinner(char_in(last, 13, 3)));  // on the ":" of the closing ":."
  EXPECT_EQ(frame_glyphs(now(), 10, 3, 1), ".:n:.");
}

TEST_F(FieldEditor, WidthTwoStartsFullReplacesTheLastAndBackspaceRepairsTheFrame) {
  EXPECT_EQ(edit("c<BS><Enter>", 10, 3, 2, "ab"), "a");
  bool saw_ac = false;
  for (const WatchedWait& w : waits_)
    saw_ac = saw_ac || (char_in(w.screen, 12, 3) == 'a' && char_in(w.screen, 13, 3) == 'c');
  EXPECT_TRUE(saw_ac);
  const ScreenPicture& last = waits_.back().screen;
  EXPECT_EQ(char_in(last, 14, 3), ':');
  EXPECT_EQ(char_in(last, 15, 3), '.');
  EXPECT_EQ(attr_in(last, 14, 3), 0x0F);
  EXPECT_EQ(attr_in(last, 15, 3), 0x0F);
  EXPECT_TRUE(is_spinner(char_in(last, 13, 3)));
  EXPECT_EQ(frame_glyphs(now(), 10, 3, 2), ".:a.:.");
}

TEST_F(FieldEditor, BackspaceRestoresTheFrameByPosition) {
  // From a full field of 4 ":." comes back; one short of full ".:"; further in "..".
  const struct {
    const char* value;
    int first;
    const char* restored;
  } cases[] = {{"abcd", 16, ":."}, {"abc", 15, ".:"}, {"ab", 14, ".."}};
  for (const auto& c : cases) {
    EXPECT_EQ(edit("<BS><Enter>", 10, 3, 4, c.value), std::string(c.value).substr(0, std::strlen(c.value) - 1));
    const ScreenPicture& last = waits_.back().screen;
    EXPECT_EQ(char_in(last, c.first, 3), c.restored[0]) << c.value;
    EXPECT_EQ(char_in(last, c.first + 1, 3), c.restored[1]) << c.value;
  }
}

TEST_F(FieldEditor, EachExitAppendsItsTail) {
  const struct {
    const char* keys;
    const char* value;
    const char* result;
  } cases[] = {
      {"<F10>", "abc", "abc\x1b[S"}, {"<Up>", "abc", "abc\x1b[T"},  {"<S-Tab>", "abc", "abc\x1b[T"},
      {"<Esc>", "abc", "abc\x1b[a"}, {"<Enter>", "abc", "abc"},      {"<Tab>", "abc", "abc"},
      {"<Down>", "abc", "abc"},      {"<Esc>", "", "\x1b[a"},        {"de<F10>", "", "de\x1b[S"},
  };
  for (const auto& c : cases) EXPECT_EQ(edit(c.keys, 24, 7, 21, c.value), c.result) << c.keys;
}

TEST_F(FieldEditor, BackspaceOnEmptyAndExtendedKeysChangeNothing) {
  const struct {
    const char* keys;
    const char* value;
  } cases[] = {{"<BS><BS><Enter>", ""},
               {"<Left><Home><Del><F1><Right><End><scan:01><scan:FF><scan:4B><Enter>", "ab"}};
  for (const auto& c : cases) {
    EXPECT_EQ(edit(c.keys, 24, 7, 21, c.value), c.value) << c.keys;
    const int spin_column = 26 + static_cast<int>(std::strlen(c.value));
    EXPECT_TRUE(same_but(waits_.front().screen, waits_.back().screen, spin_column, 7)) << c.keys;
  }
}

TEST_F(FieldEditor, LeavesLightGreyOnTheBackgroundItFound) {
  watch("x<Enter>");
  set_text_background(1);
  set_text_color(12);
  EXPECT_EQ(text_of(edit_field(24, 7, 5, kstr("ab"))), "abx");
  EXPECT_EQ(console.text_attribute, 0x17);
  for (int c = 24; c <= 25; ++c) EXPECT_EQ(attr_in(now(), c, 7), 0x18);
  for (int c = 26; c <= 28; ++c) EXPECT_EQ(attr_in(now(), c, 7), 0x17);
  for (int c = 29; c <= 32; ++c) EXPECT_EQ(attr_in(now(), c, 7), 0x18);
}

TEST_F(FieldEditor, ATypedLineFeedIsStoredAndTheEchoContinuesOnTheNextRow) {
  EXPECT_EQ(edit("a<x:0A>b<Enter>", 24, 5, 5), "a\nb");
  EXPECT_EQ(char_in(now(), 26, 5), 'a');
  EXPECT_EQ(char_in(now(), 28, 5), '.');  // the dim frame over the "b" typed there
  EXPECT_EQ(char_in(now(), 27, 6), 'b');  // the value written after the line feed
  EXPECT_EQ(attr_in(now(), 27, 6), 0x07);
}

// The type list gives its free text back to the editor with an abort's tail after an Esc in
// it: the tail goes, what is left is cut to the field, and nothing is drawn outside the frame.
TEST_F(FieldEditor, AValueIsEditedWithoutATailAndNoLongerThanTheField) {
  const struct {
    const char* value;
    const char* keys;
    const char* result;
    const char* frame;
  } cases[] = {
      {"abcdef", "x<BS><Enter>", "ab", ".:ab.:."},
      {"ab\x1b[a", "<Enter>", "ab", ".:ab.:."},    // not "ab" and a lone Esc
      {"abc\x1b[a", "<Enter>", "abc", ".:abc:."},
      {"\x1b[a", "x<Enter>", "x", ".:x..:."},
      {"q\x1b[a", "<Enter>", "q", ".:q..:."},  // not the abort's tail again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(edit(c.keys, 10, 5, 3, c.value), c.result);
    ASSERT_FALSE(waits_.empty());
    for (const WatchedWait& w : waits_) {
      for (int column = 1; column <= 80; ++column) {
        if (column >= 10 && column <= 16) continue;
        ASSERT_EQ(char_in(w.screen, column, 5), ' ') << "column " << column;
      }
    }
    EXPECT_EQ(frame_glyphs(now(), 10, 5, 3), c.frame);
  }
}

}  // namespace
