// The VGA glyphs as loaded from the host's font, and the text picture drawn with them: glyph
// shapes known from the ROM font, the ninth column of line drawing, cell placement and the
// colours through the attribute map and the DAC, and the PNG file read back.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "machine/glyphs.h"
#include "machine/pc.h"
#include "machine/png_writer.h"

namespace {

class GlyphsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::ifstream(vga_font_path)) return;
    std::string error;
    loaded_ = load_vga_glyphs(&glyphs_, &error);
    error_ = error;
  }
  void SetUp() override {
    if (!std::ifstream(vga_font_path)) GTEST_SKIP() << vga_font_path << " is not installed (fonts-pc)";
    ASSERT_TRUE(loaded_) << error_;
  }
  static GlyphTable glyphs_;
  static bool loaded_;
  static std::string error_;
};
GlyphTable GlyphsTest::glyphs_;
bool GlyphsTest::loaded_ = false;
std::string GlyphsTest::error_;

// Row patterns of the ROM font, eight pixels each (the ninth is blank for these codes).
struct RomGlyph {
  uint8_t code;
  uint8_t rows[16];
};

TEST_F(GlyphsTest, ShapesMatchTheRomFont) {
  const RomGlyph table[] = {
      {'A', {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {'g', {0, 0, 0, 0, 0, 0x76, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C, 0xCC, 0x78, 0}},
      {0xB0, {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44,
              0x11, 0x44}},
      {0xB3, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
              0x18, 0x18}},
      {0, {0}},
      {' ', {0}},
  };
  for (const RomGlyph& g : table)
    for (int y = 0; y < 16; ++y)
      EXPECT_EQ(glyphs_.rows[g.code][y], g.rows[y] << 1) << "code " << int(g.code) << ", row " << y;
}

TEST_F(GlyphsTest, LineDrawingFillsTheNinthColumn) {
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(glyphs_.rows[0xDB][y], 0x1FF) << "full block, row " << y;
    EXPECT_EQ(glyphs_.rows[0xDC][y], y >= 7 ? 0x1FF : 0) << "lower half, row " << y;
    EXPECT_EQ(glyphs_.rows[0xC4][y], y == 7 ? 0x1FF : 0) << "horizontal line, row " << y;
    // Shades lie outside the line-drawing range and keep their ninth column blank.
    EXPECT_EQ(glyphs_.rows[0xB2][y] & 1, 0) << "dark shade, row " << y;
  }
}

// One cell of 'A' in yellow on blue at column 3 of row 2; its 9x16 pixels and the black cell
// beside it.
TEST_F(GlyphsTest, RenderedCellTakesColoursThroughTheDac) {
  std::vector<uint8_t> cells(2 * 80 * 2, 0);
  cells[(80 + 2) * 2] = 'A';
  cells[(80 + 2) * 2 + 1] = 0x1E;
  cells[(80 + 3) * 2] = 0xDB;
  cells[(80 + 3) * 2 + 1] = 0x06;  // brown: entry 20 of the DAC, not 6
  std::vector<uint32_t> pixels(text_pixel_width * 32, 0x123456);
  render_text_pixels(cells.data(), 2, vga_default_palette, glyphs_, pixels.data());
  const uint32_t yellow = 0xFFFF55, blue = 0x0000AA, brown = 0xAA5500;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint32_t a = pixels[(16 + y) * text_pixel_width + 2 * 9 + x];
      EXPECT_EQ(a, (glyphs_.rows['A'][y] & (0x100 >> x)) ? yellow : blue) << x << "," << y;
      EXPECT_EQ(pixels[(16 + y) * text_pixel_width + 3 * 9 + x], brown) << x << "," << y;
      EXPECT_EQ(pixels[y * text_pixel_width + 2 * 9 + x], 0u) << x << "," << y;
    }

  // A changed DAC entry changes the picture: the fader's colours are what is drawn.
  uint8_t dac[768];
  std::memcpy(dac, vga_default_palette, 768);
  dac[20 * 3] = 1;
  dac[20 * 3 + 1] = 32;
  dac[20 * 3 + 2] = 63;
  render_text_pixels(cells.data(), 2, dac, glyphs_, pixels.data());
  EXPECT_EQ(pixels[16 * text_pixel_width + 3 * 9], 0x0482FFu);
}

TEST_F(GlyphsTest, PngHoldsTheRenderedPixels) {
  std::vector<uint8_t> cells(25 * 80 * 2);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<uint8_t>(i * 7);
    cells[i + 1] = static_cast<uint8_t>((i / 2) & 0x7F);
  }
  std::vector<uint32_t> expected(text_pixel_width * 400);
  render_text_pixels(cells.data(), 25, vga_default_palette, glyphs_, expected.data());
  std::string error;
  ASSERT_TRUE(write_text_png("screen.png", cells.data(), 25, vga_default_palette, glyphs_, &error))
      << error;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, "screen.png"));
  ASSERT_EQ(image.width, 720u);
  ASSERT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  int wrong = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint32_t got = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    wrong += got != expected[i];
  }
  EXPECT_EQ(wrong, 0);

  EXPECT_FALSE(write_text_png("no/such/folder/screen.png", cells.data(), 25, vga_default_palette,
                              glyphs_, &error));
  EXPECT_NE(error.find("no/such/folder/screen.png"), std::string::npos) << error;
}

}  // namespace
