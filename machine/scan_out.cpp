// The VGA's scan-out of text mode: for each of the 400 scan lines the row counter and the row
// scan counter pick a cell row and a line of its glyphs; the attribute controller turns each
// cell's colours into DAC indices; the cursor replaces the glyph's line on its scan lines.
// Kept as DAC indices, a frame is coloured again by a table lookup alone when only the DAC
// has changed (a fade step), which is most frames of these programs.
#include "machine/scan_out.h"

#include "machine/colour.h"
#include "machine/pc.h"

namespace {

constexpr int memory_cells = text_memory_bytes / 2;  // the scan-out wraps here

}  // namespace

CrtFrame crt_frame_of_pc(int64_t frame) {
  CrtFrame crt{};
  crt.start_address = pc.crtc.latched_start;
  crt.preset_row_scan = pc.crtc.preset_row_scan;
  crt.cursor_address = static_cast<uint16_t>((pc.cursor_row - 1) * text_columns + pc.cursor_column - 1);
  crt.cursor_start = pc.crtc.cursor_start;
  crt.cursor_end = pc.crtc.cursor_end;
  crt.frame = frame;
  return crt;
}

CrtFrame crt_frame_on_display() { return crt_frame_of_pc(pc.frames > 0 ? pc.frames - 1 : 0); }

// The VGA's blink counter: the cursor blinks twice as fast as the characters.
bool cursor_blink_on(int64_t frame) { return (frame & cursor_blink_bit) == 0; }
bool character_blink_on(int64_t frame) { return (frame & character_blink_bit) == 0; }

void scan_out_frame(const uint8_t* text_memory, const CrtFrame& crt, const GlyphTable& glyphs,
                    uint8_t* indices) {
  // The row scan counter is four bits wide in a mode of 16-line characters.
  const int preset = crt.preset_row_scan & 15;
  const bool cursor_shown = cursor_shape_visible(crt.cursor_start, crt.cursor_end) && cursor_blink_on(crt.frame);
  const bool blink_on = character_blink_on(crt.frame);
  for (int y = 0; y < frame_height; ++y) {
    const int line = preset + y;
    const int glyph_line = line & 15;
    const int row_address = crt.start_address + (line >> 4) * text_columns;
    const bool cursor_line = cursor_shown && glyph_line >= crt.cursor_start && glyph_line <= crt.cursor_end;
    uint8_t* out = indices + y * frame_width;
    for (int column = 0; column < text_columns; ++column, out += glyph_width) {
      const int address = (row_address + column) % memory_cells;
      const uint8_t code = text_memory[address * 2];
      const uint8_t attribute = text_memory[address * 2 + 1];
      const uint8_t fg = attribute_to_dac[attribute & 15];
      const uint8_t bg = attribute_to_dac[(attribute >> 4) & 7];
      uint16_t bits = glyphs.rows[code][glyph_line];
      if ((attribute & 0x80) != 0 && !blink_on) bits = 0;
      if (cursor_line && address == crt.cursor_address) bits = 0x1FF;
      for (int x = 0; x < glyph_width; ++x) out[x] = (bits & (0x100 >> x)) != 0 ? fg : bg;
    }
  }
}

void dac_colour_table(const uint8_t* dac, uint32_t table[256]) {
  for (int i = 0; i < 256; ++i)
    table[i] = (uint32_t{dac_widen(dac[i * 3])} << 16) | (uint32_t{dac_widen(dac[i * 3 + 1])} << 8) |
               dac_widen(dac[i * 3 + 2]);
}

void colour_frame(const uint8_t* indices, const uint32_t table[256], uint32_t* pixels,
                  int pitch_pixels) {
  for (int y = 0; y < frame_height; ++y) {
    const uint8_t* in = indices + y * frame_width;
    uint32_t* out = pixels + static_cast<int64_t>(y) * pitch_pixels;
    for (int x = 0; x < frame_width; ++x) out[x] = table[in[x]];
  }
}
