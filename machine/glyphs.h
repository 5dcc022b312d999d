// The VGA's character generator in 9x16 cells: the 256 code page 437 glyphs of the VGA ROM
// font, as the adapter shows them in 80x25 text mode (the ninth column blank except for the
// line-drawing codes 0xC0-0xDF, which repeat their eighth). The table is compiled from the
// font at build time (tools/glyph_compiler.cpp); nothing of the program logic reads it, only
// the pictures do.
#pragma once
#include <cstdint>

constexpr int glyph_width = 9;
constexpr int glyph_height = 16;

struct GlyphTable {
  uint16_t rows[256][16];  // bit 8 is the leftmost of the nine pixels, bit 0 the ninth
};

extern const GlyphTable vga_glyphs;
