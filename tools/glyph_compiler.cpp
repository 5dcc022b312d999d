// Compiles the VGA's character generator into a C++ file holding the constant GlyphTable
// vga_glyphs: the 256 code page 437 glyphs in 9x16 cells, rasterised with FreeType from an
// outline copy of the ROM font. That font's outlines sit on a 16-pixel grid, so monochrome
// rendering at 16 pixels gives the ROM's bitmaps exactly; each bitmap is placed in its cell by
// the font's ascent, which is where the ROM's row 0 lies. The programs then carry the glyphs
// as they carry their screens and tunes: no font file is read when they run.
//
//   glyph_compiler FONT.ttf OUTPUT.cpp
//
// A font that cannot be read or lacks a glyph is refused with a message and exit status 1.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <sstream>
#include <string>

#include "machine/cp437.h"
#include "machine/glyphs.h"
#include "tools/source_file.h"

namespace {

// The VGA widens the line-drawing range to nine pixels by repeating the eighth column, so
// that horizontal lines and boxes join from cell to cell.
bool repeats_eighth_column(int code) { return code >= 0xC0 && code <= 0xDF; }

// Copies FreeType's 1-bit bitmap of one glyph into its 9x16 cell, the top of the cell at the
// font's ascent. Pixels that fall outside the cell are dropped.
void place_bitmap(const FT_GlyphSlot slot, int ascent_px, uint16_t rows[16]) {
  const FT_Bitmap& bitmap = slot->bitmap;
  const int top = ascent_px - slot->bitmap_top;
  for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
    const int row = top + y;
    if (row < 0 || row >= glyph_height) continue;
    const unsigned char* line = bitmap.buffer + y * bitmap.pitch;
    for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
      const int column = slot->bitmap_left + x;
      if (column < 0 || column >= glyph_width) continue;
      if (line[x >> 3] & (0x80 >> (x & 7))) rows[row] |= static_cast<uint16_t>(0x100 >> column);
    }
  }
}

// Rasterises every glyph of the font into *out; false with a message when it cannot.
bool rasterise(FT_Face face, const char* font_path, GlyphTable* out, std::string* error) {
  *out = GlyphTable{};
  if (FT_Set_Pixel_Sizes(face, 0, glyph_height) != 0) {
    *error = std::string(font_path) + ": cannot be sized to 16 pixels";
    return false;
  }
  // The ascent in whole pixels, from the font's 26.6 metrics at this size.
  const int ascent_px = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
  for (int code = 1; code < 256; ++code) {
    const FT_UInt index = FT_Get_Char_Index(face, cp437_to_unicode(static_cast<uint8_t>(code)));
    if (index == 0) {
      // Only the blanks may be missing: a space looks the same in any font.
      if (code == 0x20 || code == 0xFF) continue;
      *error = std::string(font_path) + ": no glyph for code " + std::to_string(code);
      return false;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
      *error = std::string(font_path) + ": cannot render code " + std::to_string(code);
      return false;
    }
    place_bitmap(face->glyph, ascent_px, out->rows[code]);
    if (repeats_eighth_column(code))
      for (uint16_t& row : out->rows[code]) row |= (row >> 1) & 1;
  }
  return true;
}

std::string glyph_table_source(const GlyphTable& glyphs, const std::string& font_name) {
  std::ostringstream out;
  out << "// Generated from " << font_name << " by glyph_compiler; the VGA's 9x16 glyphs.\n"
      << "#include \"machine/glyphs.h\"\n\n"
      << "const GlyphTable vga_glyphs = {{\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (int y = 0; y < glyph_height; ++y) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%03X", glyphs.rows[code][y]);
      out << (y == 0 ? "" : ",") << hex;
    }
    char comment[16];
    std::snprintf(comment, sizeof comment, "},  // %02X\n", code);
    out << comment;
  }
  out << "}};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: glyph_compiler FONT.ttf OUTPUT.cpp\n");
    return 2;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "glyph_compiler: cannot start FreeType\n");
    return 1;
  }
  FT_Face face;
  if (FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::fprintf(stderr, "%s: cannot be read as a font (Debian's package fonts-pc provides it)\n", argv[1]);
    FT_Done_FreeType(library);
    return 1;
  }
  static GlyphTable glyphs;
  std::string error;
  const bool ok = rasterise(face, argv[1], &glyphs, &error);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string font_name = argv[1];
  font_name = font_name.substr(font_name.find_last_of('/') + 1);
  return write_output_file(argv[2], glyph_table_source(glyphs, font_name)) ? 0 : 1;
}
