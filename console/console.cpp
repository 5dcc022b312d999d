// The console's record, its start-up, the screen as a whole (stored images, mode set, clear),
// the cursor and the colours. The characters go straight into the emulated screen memory, as
// a program of that time wrote them into the colour text buffer.
#include "console/console.h"

#include <cstring>

#include "machine/pc.h"
#include "machine/record.h"

ConsoleState console;

void console_reset() { console = ConsoleState{0x07, 0x07, 0, true, 0}; }

void console_init() {
  // The emulated adapter is always in a text mode here, so the screen, its content and the
  // cursor stay as the program found them.
  const int cell = ((pc.cursor_row - 1) * text_columns + (pc.cursor_column - 1)) * 2;
  console.startup_attribute = pc.text_memory[cell + 1] & 0x7F;
  console.text_attribute = console.startup_attribute;
  console.pending_scan_code = 0;
  console.break_check = true;
  pc.break_presses = 0;
  run_record.text_attribute = &console.text_attribute;
}

void show_screen(const ScreenImage& image) {
  std::memcpy(pc.text_memory, image.cells, screen_bytes);
  record_screen(image.name);
}

void show_page(const PageImage& page) {
  std::memcpy(pc.text_memory, page.cells, page_bytes);
  record_screen(page.name);
}

void set_text_mode(uint8_t /*mode*/) {
  pc_set_mode_3();
  console.text_attribute = console.startup_attribute;
}

void clear_screen() {
  bios_clear(console.text_attribute);
  pc.cursor_column = 1;
  pc.cursor_row = 1;
}

void goto_xy(uint8_t column, uint8_t row) {
  if (column < 1 || column > 80 || row < 1 || row > 25) return;
  pc.cursor_column = column;
  pc.cursor_row = row;
}

uint8_t where_x() { return static_cast<uint8_t>(pc.cursor_column); }
uint8_t where_y() { return static_cast<uint8_t>(pc.cursor_row); }

void set_text_color(uint8_t colour) {
  const uint8_t kept = console.text_attribute & 0x70;
  if (colour < 16) console.text_attribute = kept | colour;
  else console.text_attribute = static_cast<uint8_t>(kept | (colour & 0x0F) | 0x80);
}

void set_text_background(uint8_t colour) {
  console.text_attribute =
      static_cast<uint8_t>((console.text_attribute & 0x8F) | ((colour & 7) << 4));
}

// BIOS cursor shape (service 01h): start scan line 10 after end line 0 shows no cursor on a
// VGA; 11 to 12 is the underline.
void hide_cursor() {
  pc.crtc.cursor_start = 0x0A;
  pc.crtc.cursor_end = 0x00;
}

void show_cursor() {
  pc.crtc.cursor_start = 0x0B;
  pc.crtc.cursor_end = 0x0C;
}
