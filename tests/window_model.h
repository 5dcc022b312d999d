// A model of the VGA's text-mode picture worked out one pixel at a time from the glyph table,
// for the window and picture tests to hold the scan-out, the window and the PNG against; and a
// screen memory that holds every code and attribute.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/glyphs.h"
#include "machine/pc.h"
#include "machine/scan_out.h"

inline uint32_t model_dac_rgb(const uint8_t* dac, int entry) {
  uint32_t rgb = 0;
  for (int i = 0; i < 3; ++i) {
    const uint32_t v = dac[entry * 3 + i];
    rgb = (rgb << 8) | (v << 2) | (v >> 4);
  }
  return rgb;
}

// What the CRT controller puts at pixel (x, y) of the 720x400 picture.
inline uint32_t model_pixel(const uint8_t* memory, const CrtFrame& crt, const GlyphTable& glyphs,
                            const uint8_t* dac, int x, int y) {
  const int line = crt.preset_row_scan + y;
  const int cell = (crt.start_address + line / 16 * 80 + x / 9) % 16384;
  const int glyph_line = line % 16;
  const uint8_t code = memory[cell * 2], attribute = memory[cell * 2 + 1];
  bool lit = (glyphs.rows[code][glyph_line] >> (8 - x % 9)) & 1;
  if ((attribute & 0x80) && (crt.frame / 16) % 2 == 1) lit = false;
  if (cell == crt.cursor_address && crt.cursor_start <= crt.cursor_end && (crt.frame / 8) % 2 == 0 &&
      glyph_line >= crt.cursor_start && glyph_line <= crt.cursor_end)
    lit = true;
  const int colour = lit ? attribute & 15 : (attribute >> 4) & 7;
  return model_dac_rgb(dac, attribute_to_dac[colour]);
}

inline std::vector<uint32_t> model_picture(const uint8_t* memory, const CrtFrame& crt,
                                           const GlyphTable& glyphs, const uint8_t* dac) {
  std::vector<uint32_t> picture(frame_width * frame_height);
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x) picture[y * frame_width + x] = model_pixel(memory, crt, glyphs, dac, x, y);
  return picture;
}

// Every code somewhere in memory, with attributes from a fixed sequence (blink bits too).
inline std::vector<uint8_t> busy_memory() {
  std::vector<uint8_t> memory(text_memory_bytes);
  uint32_t seed = 12345;
  for (int i = 0; i < text_memory_bytes; i += 2) {
    seed = seed * 134775813u + 1u;
    memory[i] = static_cast<uint8_t>(i / 2);
    memory[i + 1] = static_cast<uint8_t>(seed >> 24);
  }
  return memory;
}
