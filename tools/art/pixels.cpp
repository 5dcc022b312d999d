// Masks and coloured pictures at two pixels a cell each way, and their conversion to cells by
// trying each half-block shape with each pair of the cell's colours and keeping the one that
// differs least from the picture, measured in the colours' RGB values.
#include "tools/art/pixels.h"

#include <algorithm>
#include <cstring>
#include <string>

Mask make_mask(int width, int height) {
  Mask mask;
  mask.width = width;
  mask.height = height;
  mask.bits.assign(static_cast<size_t>(width) * height, 0);
  return mask;
}

Mask slanted(const Mask& mask, int rows_per_pixel) {
  const int lean = (mask.height - 1) / rows_per_pixel;
  Mask out = make_mask(mask.width + lean, mask.height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.at(x, y)) out.set(x + (mask.height - 1 - y) / rows_per_pixel, y);
  return out;
}

Mask drawn_mask(const char* const rows[], int count, const char* what) {
  const int width = count > 0 ? static_cast<int>(std::strlen(rows[0])) : 0;
  Mask mask = make_mask(width * 2, count * 2);
  for (int y = 0; y < count; ++y) {
    if (static_cast<int>(std::strlen(rows[y])) != width)
      art_fail(std::string("the rows of ") + what + " differ in width");
    for (int x = 0; x < width; ++x)
      if (rows[y][x] == '#')
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i) mask.set(x * 2 + i, y * 2 + j);
  }
  return mask;
}

Mask padded(const Mask& mask, int left, int top) {
  Mask out = make_mask(mask.width + left, mask.height + top);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) out.set(x + left, y + top, mask.at(x, y));
  return out;
}

Mask cropped_top(const Mask& mask, int rows) {
  Mask out = make_mask(mask.width, std::max(mask.height - rows, 0));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < mask.width; ++x) out.set(x, y, mask.at(x, y + rows));
  return out;
}

Mask flipped(const Mask& mask) {
  Mask out = make_mask(mask.width, mask.height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) out.set(x, mask.height - 1 - y, mask.at(x, y));
  return out;
}

Pixels make_pixels(int width, int height) {
  Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.colour.assign(static_cast<size_t>(width) * height, no_pixel);
  return pixels;
}

namespace {

// The 16 text colours in the default palette, 0..63 per component.
constexpr int text_rgb[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

int distance(int a, int b) {
  if (a == b) return 0;
  int d = 0;
  for (int i = 0; i < 3; ++i) d += (text_rgb[a][i] - text_rgb[b][i]) * (text_rgb[a][i] - text_rgb[b][i]);
  return d + 100;  // any wrong pixel costs something, even between look-alikes
}

// The shapes, as the pixels they set: top left, top right, bottom left, bottom right.
struct Shape {
  uint8_t glyph;
  bool set[4];
};
constexpr Shape shapes[] = {
    {glyph::full_block, {true, true, true, true}},   {glyph::upper_half, {true, true, false, false}},
    {glyph::lower_half, {false, false, true, true}}, {glyph::left_half, {true, false, true, false}},
    {glyph::right_half, {false, true, false, true}},
};

}  // namespace

Cell cell_for_pixels(const int8_t quad[4]) {
  int colours[4];
  for (int i = 0; i < 4; ++i) colours[i] = quad[i] == no_pixel ? 0 : quad[i];
  Cell best{' ', 7, 0};
  int best_cost = 1 << 30;
  for (const Shape& shape : shapes)
    for (const int fg : colours)
      for (int b = -1; b < 4; ++b) {
        const int bg = b < 0 ? 0 : colours[b];
        if (bg > 7) continue;
        int cost = 0;
        for (int i = 0; i < 4; ++i) cost += distance(shape.set[i] ? fg : bg, colours[i]);
        if (cost < best_cost) {
          best_cost = cost;
          best = Cell{shape.glyph, static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)};
        }
      }
  // One colour over the whole cell is a full block, or a blank when it is black.
  if (best.fg == best.bg) best = Cell{glyph::full_block, best.fg, 0};
  if (best.glyph == glyph::full_block && best.fg == 0) best = Cell{' ', 7, 0};
  return best;
}

void draw_pixels(Canvas& canvas, int column, int row, const Pixels& pixels) {
  for (int cy = 0; cy * 2 < pixels.height; ++cy)
    for (int cx = 0; cx * 2 < pixels.width; ++cx) {
      const int8_t quad[4] = {pixels.at(cx * 2, cy * 2), pixels.at(cx * 2 + 1, cy * 2),
                              pixels.at(cx * 2, cy * 2 + 1), pixels.at(cx * 2 + 1, cy * 2 + 1)};
      if (quad[0] == no_pixel && quad[1] == no_pixel && quad[2] == no_pixel && quad[3] == no_pixel)
        continue;
      cell_at(canvas, column + cx, row + cy) = cell_for_pixels(quad);
    }
}
