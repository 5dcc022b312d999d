// Renders text cells to pixels and writes them as PNG with libpng. The DAC's six bits become
// eight as the VGA's converter does it, by repeating the top bits, so that 63 is 255.
#include "machine/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "machine/pc.h"

namespace {

uint32_t text_colour_rgb(const uint8_t* dac, int colour) {
  const uint8_t* entry = dac + attribute_to_dac[colour & 15] * 3;
  uint32_t rgb = 0;
  for (int i = 0; i < 3; ++i) {
    const uint32_t v = entry[i] & 63;
    rgb = (rgb << 8) | (v << 2) | (v >> 4);
  }
  return rgb;
}

}  // namespace

void render_text_pixels(const uint8_t* cells, int rows, const uint8_t* dac,
                        const GlyphTable& glyphs, uint32_t* pixels) {
  uint32_t palette[16];
  for (int c = 0; c < 16; ++c) palette[c] = text_colour_rgb(dac, c);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < 80; ++column) {
      const uint8_t code = cells[(row * 80 + column) * 2];
      const uint8_t attribute = cells[(row * 80 + column) * 2 + 1];
      const uint32_t fg = palette[attribute & 15];
      const uint32_t bg = palette[(attribute >> 4) & 7];
      for (int y = 0; y < glyph_height; ++y) {
        const uint16_t bits = glyphs.rows[code][y];
        uint32_t* out = pixels + (row * glyph_height + y) * text_pixel_width + column * glyph_width;
        for (int x = 0; x < glyph_width; ++x) out[x] = (bits & (0x100 >> x)) ? fg : bg;
      }
    }
}

bool write_text_png(const char* path, const uint8_t* cells, int rows, const uint8_t* dac,
                    const GlyphTable& glyphs, std::string* error) {
  const int height = rows * glyph_height;
  std::vector<uint32_t> pixels(static_cast<size_t>(text_pixel_width) * height);
  render_text_pixels(cells, rows, dac, glyphs, pixels.data());
  std::vector<png_byte> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
  }

  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    *error = std::string("cannot write ") + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    std::fclose(file);
    *error = std::string("cannot encode ") + path + " as PNG";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, text_pixel_width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * text_pixel_width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool closed = std::fclose(file) == 0;
  if (!closed) *error = std::string("cannot write ") + path;
  return closed;
}
