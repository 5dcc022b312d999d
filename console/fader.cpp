// The fades work in place on current_palette and write all of it to the DAC once per frame,
// right at the leading edge of the vertical retrace, so each step is seen whole. The fader
// never reads the DAC back on its own: a mode set that reloads the DAC goes unnoticed.
#include "console/fader.h"

#include <cstring>

#include "machine/pc.h"
#include "machine/record.h"

Palette current_palette;
Palette saved_palette;

void fader_reset() {
  std::memset(&current_palette, 0, sizeof current_palette);
  std::memset(&saved_palette, 0, sizeof saved_palette);
  run_record.saved_palette = nullptr;
}

void read_palette() {
  port_out(0x3C7, 0);
  for (uint8_t& c : current_palette.components) c = port_in(0x3C9);
}

void write_palette() {
  port_out(0x3C8, 0);
  for (uint8_t c : current_palette.components) port_out(0x3C9, c);
}

void wait_retrace() {
  vga_wait_while_retrace();
  vga_wait_until_retrace();
}

void fade_out() {
  record_fade_out();
  for (int step = 0; step < 63; ++step) {
    for (uint8_t& c : current_palette.components)
      if (c > 0) --c;
    wait_retrace();
    write_palette();
  }
}

void fade_to(const Palette& target, uint8_t step) {
  // A step outside 1..63 would make no step at all or overshoot every target; it is kept in
  // range instead.
  if (step < 1) step = 1;
  if (step > 63) step = 63;
  record_fade_in();
  const int count = 63 / step;
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < 768; ++i) {
      const int c = current_palette.components[i];
      const int t = target.components[i];
      const int d = t - c;
      if (d > step) current_palette.components[i] = static_cast<uint8_t>(c + step);
      else if (-d > step) current_palette.components[i] = static_cast<uint8_t>(c - step);
      else current_palette.components[i] = static_cast<uint8_t>(t);
    }
    wait_retrace();
    write_palette();
  }
}

void keep_saved_palette() {
  saved_palette = current_palette;
  run_record.saved_palette = saved_palette.components;
}
