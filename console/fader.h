// The palette fader: the working copy of the VGA DAC palette, the palette found at start-up,
// and the fades to black and back, one DAC write per frame at the start of the retrace.
#pragma once
#include <cstdint>

struct Palette {
  uint8_t components[768];  // red, green, blue of entry 0, then entry 1 ... each 0..63
};

extern Palette current_palette;
extern Palette saved_palette;

void fader_reset();
void read_palette();
void write_palette();
void wait_retrace();
void fade_out();
void fade_to(const Palette& target, uint8_t step);
// Copies current_palette into saved_palette (done once, at start-up).
void keep_saved_palette();
