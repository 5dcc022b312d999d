// Pictures finer than a cell: every text cell holds 2 x 2 pixels, which the half blocks
// (▀ ▄ ▌ ▐) and the full block show in two colours at most, the second one dark (0-7). Shapes
// are drawn as masks and coloured pictures at that resolution, then turned into the cells
// that come closest to them.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/art/canvas.h"

// A shape of pixels, two to a column and two to a row.
struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && bits[static_cast<size_t>(y) * width + x];
  }
  void set(int x, int y, bool on = true) {
    if (x >= 0 && y >= 0 && x < width && y < height) bits[static_cast<size_t>(y) * width + x] = on;
  }
};
Mask make_mask(int width, int height);
// A shape drawn by hand a cell at a time: `count` rows of equal length, '#' for a cell of
// four set pixels and any other character for an empty one. `what` names the shape when its
// rows differ in length.
Mask drawn_mask(const char* const rows[], int count, const char* what);
// Slants a mask to the right: each row moves one pixel further than the row below it every
// `rows_per_pixel` rows, so that the letters lean like italics.
Mask slanted(const Mask& mask, int rows_per_pixel);
// The mask moved right and down by some pixels, on a mask that much larger: a logo can start
// half a cell into its first column or row.
Mask padded(const Mask& mask, int left, int top);
// The mask without its top `rows` rows of pixels.
Mask cropped_top(const Mask& mask, int rows);
// The mask upside down, for reflections.
Mask flipped(const Mask& mask);

// A coloured picture: a text colour 0-15 per pixel, or no_pixel where the canvas is left
// alone.
constexpr int8_t no_pixel = -1;
struct Pixels {
  int width = 0, height = 0;
  std::vector<int8_t> colour;
  int8_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return no_pixel;
    return colour[static_cast<size_t>(y) * width + x];
  }
  void set(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      colour[static_cast<size_t>(y) * width + x] = static_cast<int8_t>(c);
  }
};
Pixels make_pixels(int width, int height);

// The cell that shows the four pixels best (unset pixels count as black).
Cell cell_for_pixels(const int8_t quad[4]);
// Draws a picture with its top-left pixel at the top-left of cell (column, row). Cells whose
// four pixels are all unset keep what the canvas holds.
void draw_pixels(Canvas& canvas, int column, int row, const Pixels& pixels);
