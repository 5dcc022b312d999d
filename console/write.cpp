// Writing characters as the console does: a few control codes move the cursor or beep, every
// other code is a glyph; writing past column 80 wraps and past row 25 scrolls.
#include "console/break_check.h"
#include "console/console.h"
#include "machine/pc.h"

namespace {

void store_at_cursor(uint8_t ch) {
  const int cell = ((pc.cursor_row - 1) * text_columns + (pc.cursor_column - 1)) * 2;
  pc.text_memory[cell] = ch;
  pc.text_memory[cell + 1] = console.text_attribute;
}

void line_feed() {
  if (pc.cursor_row < 25) ++pc.cursor_row;
  else bios_scroll_up(console.text_attribute);
}

}  // namespace

void write_char(uint8_t ch) {
  check_break();
  switch (ch) {
    case 7: pc_bell(); return;
    case 8:
      if (pc.cursor_column > 1) --pc.cursor_column;
      return;
    case 10: line_feed(); return;
    case 13: pc.cursor_column = 1; return;
    default:
      store_at_cursor(ch);
      if (pc.cursor_column < 80) {
        ++pc.cursor_column;
      } else {
        pc.cursor_column = 1;
        line_feed();
      }
  }
}

void write_text(const KString& s) {
  for (int i = 0; i < s.length; ++i) write_char(s.chars[i]);
}

void write_text(const char* s) {
  for (; *s != 0; ++s) write_char(static_cast<uint8_t>(*s));
}

void write_line(const KString& s) {
  write_text(s);
  write_char(13);
  write_char(10);
}

void write_line(const char* s) {
  write_text(s);
  write_char(13);
  write_char(10);
}
