// Rasterises the VGA font with FreeType into a GlyphTable. The font is an outline copy of the
// ROM font whose outlines sit on a 16-pixel grid, so monochrome rendering at 16 pixels gives
// the ROM's bitmaps exactly; each bitmap is placed in its cell by the font's ascent, which is
// where the ROM's row 0 lies.
#include "machine/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "machine/cp437.h"

const char* const vga_font_path = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";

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

}  // namespace

bool load_vga_glyphs(GlyphTable* out, std::string* error) {
  std::memset(out, 0, sizeof *out);
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    *error = "cannot start FreeType";
    return false;
  }
  FT_Face face;
  if (FT_New_Face(library, vga_font_path, 0, &face) != 0) {
    *error = std::string("cannot read the VGA font ") + vga_font_path +
             " (Debian's package fonts-pc provides it)";
    FT_Done_FreeType(library);
    return false;
  }
  bool ok = FT_Set_Pixel_Sizes(face, 0, glyph_height) == 0;
  if (!ok) *error = std::string("cannot size the VGA font ") + vga_font_path;
  // The ascent in whole pixels, from the font's 26.6 metrics at this size.
  const int ascent_px = ok ? static_cast<int>((face->size->metrics.ascender + 32) >> 6) : 0;
  for (int code = 1; ok && code < 256; ++code) {
    const FT_UInt index = FT_Get_Char_Index(face, cp437_to_unicode(static_cast<uint8_t>(code)));
    if (index == 0) {
      // Only the blanks may be missing: a space looks the same in any font.
      if (code == 0x20 || code == 0xFF) continue;
      *error = std::string("the VGA font ") + vga_font_path + " has no glyph for code " +
               std::to_string(code);
      ok = false;
      break;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
      *error = "cannot render code " + std::to_string(code) + " of the VGA font";
      ok = false;
      break;
    }
    place_bitmap(face->glyph, ascent_px, out->rows[code]);
    if (repeats_eighth_column(code))
      for (uint16_t& row : out->rows[code]) row |= (row >> 1) & 1;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}
