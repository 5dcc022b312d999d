// The info page: 100 rows placed in screen memory once, and the display moved over them by
// the CRT controller, one scan line per frame, bouncing between the top and the bottom of the
// page until a key is pressed. No text moves; only the start address and preset row scan do.
#include "appform/appform.h"
#include "console/console.h"
#include "machine/pc.h"

void set_start_address(uint16_t cells) {
  port_out(0x3D4, 0x0C);
  port_out(0x3D5, static_cast<uint8_t>(cells >> 8));
  port_out(0x3D4, 0x0D);
  port_out(0x3D5, static_cast<uint8_t>(cells & 0xFF));
}

void set_preset_row_scan(uint8_t lines) {
  port_out(0x3D4, 0x08);
  port_out(0x3D5, lines);
}

void wait_while_retrace() { vga_wait_while_retrace(); }
void wait_until_retrace() { vga_wait_until_retrace(); }

void show_info_page() {
  set_text_mode(3);
  show_page(image_info_page);
  uint16_t scroll_line = 0;
  int scroll_step = 1;
  for (;;) {
    scroll_line = static_cast<uint16_t>(scroll_line + scroll_step);
    if (scroll_line == 0 || scroll_line >= 1200) scroll_step = -scroll_step;
    wait_while_retrace();
    set_start_address(static_cast<uint16_t>(scroll_line / 16 * 80));
    wait_until_retrace();
    set_preset_row_scan(static_cast<uint8_t>(scroll_line % 16));
    if (key_pressed()) break;
  }
  flush_keyboard();
  set_text_mode(3);
}
