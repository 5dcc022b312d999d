// The VGA's character generator in 9x16 cells: the 256 code page 437 glyphs of the VGA ROM
// font, as the adapter shows them in 80x25 text mode (the ninth column blank except for the
// line-drawing codes 0xC0-0xDF, which repeat their eighth). The glyphs come from a pixel font
// file of the host; nothing of the program logic reads them, only the pictures do.
#pragma once
#include <cstdint>
#include <string>

constexpr int glyph_width = 9;
constexpr int glyph_height = 16;

struct GlyphTable {
  uint16_t rows[256][16];  // bit 8 is the leftmost of the nine pixels, bit 0 the ninth
};

// Where the font is looked for: Debian's fonts-pc package installs it there.
extern const char* const vga_font_path;

// Fills *out from the VGA font at vga_font_path; false with a message when the font is
// missing or lacks a glyph.
bool load_vga_glyphs(GlyphTable* out, std::string* error);
