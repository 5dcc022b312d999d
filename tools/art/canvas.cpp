// The art generator's canvas and its drawing tools. The line glyphs are kept as a table of
// their four arms, so that frames and joins are looked up rather than spelled out case by
// case; ramps become lists of cells once and every gradient walks such a list.
#include "tools/art/canvas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "machine/cp437.h"

// Exits with status 1 from wherever the drawing stands, so callers need no error returns and may
// rely on the lines after a failed check not running. Screens that earlier writers finished in the
// same run stay on disk.
void art_fail(const std::string& message) {
  std::fprintf(stderr, "artgen: %s\n", message.c_str());
  std::exit(1);
}

Canvas make_canvas(int rows) {
  Canvas canvas;
  canvas.rows = rows;
  // The default cell is a space in colour 7 on black, so a fresh canvas of 25 rows is 2000 blank
  // cells.
  canvas.cells.assign(static_cast<size_t>(rows) * 80, Cell{});
  return canvas;
}

bool inside(const Canvas& canvas, int column, int row) {
  return column >= 1 && column <= 80 && row >= 1 && row <= canvas.rows;
}

const Cell& cell_at(const Canvas& canvas, int column, int row) {
  if (!inside(canvas, column, row))
    art_fail("cell " + std::to_string(column) + "," + std::to_string(row) + " is off the canvas");
  // Turns 1-based coordinates into an index, row after row: column 80 of row 25 is 24 * 80 + 80 -
  // 1 = 1999, the last of 2000. The check above keeps both subtractions from going below zero.
  return canvas.cells[static_cast<size_t>(row - 1) * 80 + column - 1];
}

Cell& cell_at(Canvas& canvas, int column, int row) {
  // The cast to const picks the other overload, which holds the bounds check; without it this
  // function would call itself without end. Casting the const away again is sound because the
  // canvas came in as non-const.
  return const_cast<Cell&>(cell_at(static_cast<const Canvas&>(canvas), column, row));
}

uint8_t cp437(char32_t code_point) {
  const int code = unicode_to_cp437(code_point);
  if (code < 0) art_fail("U+" + std::to_string(static_cast<unsigned>(code_point)) + " is not in code page 437");
  return static_cast<uint8_t>(code);
}

std::vector<uint8_t> cp437_text(std::string_view utf8) {
  std::vector<uint8_t> codes;
  size_t at = 0;
  while (at < utf8.size()) {
    char32_t cp;
    // The decoder gives the number of bytes it used, and 0 stops the generator, so the loop moves
    // forward on each pass.
    const size_t n = utf8_decode(utf8.data() + at, utf8.size() - at, &cp);
    if (n == 0) art_fail("malformed UTF-8 in \"" + std::string(utf8) + "\"");
    codes.push_back(cp437(cp));
    at += n;
  }
  return codes;
}

// Counts glyphs rather than bytes: "─" is three bytes of UTF-8 but one cell. Text that the code
// page cannot hold stops the generator here, before anything is drawn.
int text_length(std::string_view utf8) { return static_cast<int>(cp437_text(utf8).size()); }

namespace {

void check_colours(int fg, int bg) {
  // Passing this check is what makes the narrowing to uint8_t in put_glyph lossless.
  if (fg < 0 || fg > 15 || bg < 0 || bg > 7)
    art_fail("colours " + std::to_string(fg) + " on " + std::to_string(bg) + " do not exist");
}

}  // namespace

void put_glyph(Canvas& canvas, int column, int row, uint8_t glyph, int fg, int bg) {
  check_colours(fg, bg);
  cell_at(canvas, column, row) = Cell{glyph, static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)};
}

int put_text(Canvas& canvas, int column, int row, std::string_view utf8, int fg, int bg) {
  const std::vector<uint8_t> codes = cp437_text(utf8);
  // Tests the whole text before the first cell is written. Ten glyphs from column 71 end on column
  // 80 and pass, and the column returned is then 81, which is off the canvas.
  if (column + static_cast<int>(codes.size()) - 1 > 80)
    art_fail("\"" + std::string(utf8) + "\" runs past column 80 of row " + std::to_string(row));
  for (uint8_t code : codes) put_glyph(canvas, column++, row, code, fg, bg);
  return column;
}

int put_centred(Canvas& canvas, int row, std::string_view utf8, int fg, int bg) {
  // Eleven glyphs give 1 + 69 / 2 = 35, leaving 34 blanks on the left and 35 on the right. For 81
  // glyphs the division gives 0 and the column is 1, so put_text stops the generator.
  return put_text(canvas, 1 + (80 - text_length(utf8)) / 2, row, utf8, fg, bg);
}

int put_text_ramp(Canvas& canvas, int column, int row, std::string_view utf8, const Ramp& ramp,
                  bool mirrored, int bg) {
  const std::vector<uint8_t> codes = cp437_text(utf8);
  const int n = static_cast<int>(codes.size());
  const int last = static_cast<int>(ramp.size()) - 1;
  for (int i = 0; i < n; ++i) {
    // Position along the ramp: 0..1 over the text, or 0..1..0 when mirrored.
    double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    // Folds 0..1 into 0..1..0. Five glyphs on a ramp of three colours take entries 0, 1, 2, 1, 0.
    // With an even count no glyph sits on the middle: four glyphs on the same ramp take 0, 1, 1, 0
    // and miss the last colour.
    if (mirrored) t = 1.0 - std::fabs(2.0 * t - 1.0);
    const int colour = ramp[static_cast<size_t>(std::lround(t * last))];
    if (column + i > 80) art_fail("\"" + std::string(utf8) + "\" runs past column 80");
    put_glyph(canvas, column + i, row, codes[i], colour, bg);
  }
  return column + n;
}

void recolour(Canvas& canvas, int column, int row, int width, int fg, int bg) {
  for (int c = column; c < column + width; ++c) {
    Cell& cell = cell_at(canvas, c, row);
    // Blank cells keep their text colour, which does not show, but the background below is changed
    // under them too. A negative bg leaves the backgrounds as they are.
    if (cell.glyph != ' ' && cell.glyph != 0) cell.fg = static_cast<uint8_t>(fg);
    if (bg >= 0) cell.bg = static_cast<uint8_t>(bg);
  }
}

void fill(Canvas& canvas, int column, int row, int width, int height, uint8_t glyph, int fg,
          int bg) {
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) put_glyph(canvas, c, r, glyph, fg, bg);
}

void touch_up(Canvas& canvas, int column, int row, char32_t was, const Cell& to) {
  Cell& cell = cell_at(canvas, column, row);
  // Compares the glyph alone, so a change of colours under the touch does not trip it.
  if (cell.glyph != cp437(was))
    art_fail("a touch by hand at " + std::to_string(column) + "," + std::to_string(row) +
             " no longer finds the cell it was made for");
  cell = to;
}

void sprinkle(Canvas& canvas, int column, int row, int width, int height, int per_mille,
              std::string_view glyphs_utf8, const std::vector<int>& colours, uint32_t seed) {
  const std::vector<uint8_t> glyphs = cp437_text(glyphs_utf8);
  uint32_t state = seed;
  auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;  // the C library's old generator: enough for texture
    // Takes the upper half of the state because the low bits of such a generator repeat after
    // short periods. The result is below n, so n must not be 0: both lists need at least one
    // entry.
    return (state >> 16) % n;
  };
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) {
      // Three numbers are drawn for each cell before the cell is looked at. The scatter at one
      // place therefore does not shift when art elsewhere in the region changes. A roll is 0..999,
      // so per_mille 30 accepts rolls 0 to 29.
      const uint32_t roll = next(1000);
      const uint8_t g = glyphs[next(static_cast<uint32_t>(glyphs.size()))];
      const int colour = colours[next(static_cast<uint32_t>(colours.size()))];
      Cell& cell = cell_at(canvas, c, r);
      // Blank here means a space on black; a space on a coloured background counts as art and is
      // kept.
      if (roll < static_cast<uint32_t>(per_mille) && cell.glyph == ' ' && cell.bg == 0)
        put_glyph(canvas, c, r, g, colour);
    }
}

namespace {

// The line glyphs of the code page by their arms: left, right, up, down; 0 none, 1 single,
// 2 double.
struct LineGlyph {
  uint8_t code;
  uint8_t left, right, up, down;
};
// Covers codes 0xB3 to 0xDA without a gap. The order matters, since glyph_with_arms settles ties
// in favour of the earlier entry. No entry has fewer than two arms.
constexpr LineGlyph line_glyphs[] = {
    {0xB3, 0, 0, 1, 1}, {0xB4, 1, 0, 1, 1}, {0xB5, 2, 0, 1, 1}, {0xB6, 1, 0, 2, 2},
    {0xB7, 1, 0, 0, 2}, {0xB8, 2, 0, 0, 1}, {0xB9, 2, 0, 2, 2}, {0xBA, 0, 0, 2, 2},
    {0xBB, 2, 0, 0, 2}, {0xBC, 2, 0, 2, 0}, {0xBD, 1, 0, 2, 0}, {0xBE, 2, 0, 1, 0},
    {0xBF, 1, 0, 0, 1}, {0xC0, 0, 1, 1, 0}, {0xC1, 1, 1, 1, 0}, {0xC2, 1, 1, 0, 1},
    {0xC3, 0, 1, 1, 1}, {0xC4, 1, 1, 0, 0}, {0xC5, 1, 1, 1, 1}, {0xC6, 0, 2, 1, 1},
    {0xC7, 0, 1, 2, 2}, {0xC8, 0, 2, 2, 0}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 2, 2, 0},
    {0xCB, 2, 2, 0, 2}, {0xCC, 0, 2, 2, 2}, {0xCD, 2, 2, 0, 0}, {0xCE, 2, 2, 2, 2},
    {0xCF, 2, 2, 1, 0}, {0xD0, 1, 1, 2, 0}, {0xD1, 2, 2, 0, 1}, {0xD2, 1, 1, 0, 2},
    {0xD3, 0, 1, 2, 0}, {0xD4, 0, 2, 1, 0}, {0xD5, 0, 2, 0, 1}, {0xD6, 0, 1, 0, 2},
    {0xD7, 1, 1, 2, 2}, {0xD8, 2, 2, 1, 1}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

const LineGlyph* line_glyph(uint8_t code) {
  for (const LineGlyph& g : line_glyphs)
    if (g.code == code) return &g;
  // Blanks, letters and shades end up here; connect_line takes them as having no arm to offer.
  return nullptr;
}

// The glyph whose arms come closest to the wanted ones (an exact one when the code page has
// it; it lacks, for instance, a corner with one single and one double arm of the same kind).
uint8_t glyph_with_arms(int left, int right, int up, int down) {
  const LineGlyph* best = nullptr;
  int best_cost = 1 << 30;
  for (const LineGlyph& g : line_glyphs) {
    const int wanted[4] = {left, right, up, down};
    const int has[4] = {g.left, g.right, g.up, g.down};
    int cost = 0;
    // A missing or surplus arm costs 10 and a wrong weight costs 1. Four wrong weights cost 4,
    // still less than one wrong arm, so the shape of the join is kept before its single or double
    // strokes.
    for (int i = 0; i < 4; ++i)
      if (wanted[i] != has[i]) cost += (wanted[i] == 0 || has[i] == 0) ? 10 : 1;
    // The strict comparison keeps the first of equals. Wanted arms 1, 2, 0, 1 cost 1 with both
    // 0xC2 and 0xD1, and 0xC2 wins.
    if (cost < best_cost) {
      best_cost = cost;
      best = &g;
    }
  }
  // Not null, as the highest possible cost is 40, far below the starting value.
  return best->code;
}

}  // namespace

void frame(Canvas& canvas, int column, int row, int width, int height, Lines lines, int fg,
           int bg) {
  if (width < 2 || height < 2) art_fail("a frame needs at least 2 x 2 cells");
  // The weight of the horizontal edges, and v that of the vertical ones. The table has an exact
  // corner for each of the four styles: double_horizontal asks for 0, 2, 0, 1 at the top left and
  // gets 0xD5.
  const int h = (lines == Lines::double_both || lines == Lines::double_horizontal) ? 2 : 1;
  const int v = (lines == Lines::double_both || lines == Lines::double_vertical) ? 2 : 1;
  const int right = column + width - 1, bottom = row + height - 1;
  put_glyph(canvas, column, row, glyph_with_arms(0, h, 0, v), fg, bg);
  put_glyph(canvas, right, row, glyph_with_arms(h, 0, 0, v), fg, bg);
  put_glyph(canvas, column, bottom, glyph_with_arms(0, h, v, 0), fg, bg);
  put_glyph(canvas, right, bottom, glyph_with_arms(h, 0, v, 0), fg, bg);
  if (width > 2) {
    horizontal_line(canvas, column + 1, row, width - 2, h == 2, fg, bg);
    horizontal_line(canvas, column + 1, bottom, width - 2, h == 2, fg, bg);
  }
  if (height > 2) {
    vertical_line(canvas, column, row + 1, height - 2, v == 2, fg, bg);
    vertical_line(canvas, right, row + 1, height - 2, v == 2, fg, bg);
  }
}

void horizontal_line(Canvas& canvas, int column, int row, int width, bool double_line, int fg,
                     int bg) {
  for (int c = column; c < column + width; ++c)
    put_glyph(canvas, c, row, double_line ? 0xCD : 0xC4, fg, bg);
}

void vertical_line(Canvas& canvas, int column, int row, int height, bool double_line, int fg,
                   int bg) {
  for (int r = row; r < row + height; ++r)
    put_glyph(canvas, column, r, double_line ? 0xBA : 0xB3, fg, bg);
}

void connect_line(Canvas& canvas, int column, int row, int fg, int bg) {
  auto arm = [&](int c, int r, int which) -> int {
    // A neighbour beyond the edge counts as no line, so cells on the border can be joined; cell_at
    // would stop the generator there.
    if (!inside(canvas, c, r)) return 0;
    const LineGlyph* g = line_glyph(cell_at(canvas, c, r).glyph);
    if (g == nullptr) return 0;
    const int arms[4] = {g->left, g->right, g->up, g->down};
    return arms[which];
  };
  // Each neighbour's arm that points at this cell.
  const int left = arm(column - 1, row, 1), right = arm(column + 1, row, 0);
  const int up = arm(column, row - 1, 3), down = arm(column, row + 1, 2);
  // The cell's own old glyph has no say, so the lines must be drawn before the join. With ─ on
  // both sides and │ below, the arms are 1, 1, 0, 1 and the glyph is ┬. With no line around it the
  // cell becomes │, the first of the cheapest entries.
  put_glyph(canvas, column, row, glyph_with_arms(left, right, up, down), fg, bg);
}

std::vector<Shade> ramp_steps(const Ramp& ramp) {
  if (ramp.empty()) art_fail("an empty ramp");
  auto solid = [](int colour) {
    // A solid cell of a dark colour is its background, so that it also reads as blank space
    // where it is black.
    if (colour == 0) return Shade{Cell{' ', 7, 0}, 0};
    return Shade{Cell{glyph::full_block, static_cast<uint8_t>(colour), 0}, colour};
  };
  std::vector<Shade> steps;
  for (size_t i = 0; i < ramp.size(); ++i) {
    check_colours(ramp[i], 0);
    steps.push_back(solid(ramp[i]));
    // The last colour has no successor to blend into, and reading one would run past the ramp.
    if (i + 1 == ramp.size()) break;
    const uint8_t a = static_cast<uint8_t>(ramp[i]), b = static_cast<uint8_t>(ramp[i + 1]);
    // The next colour can be a background, so the current one is laid over it in thinning shades.
    // The ramp {0, 1, 9, 11, 15} gets three shades in each of its first two steps and none in the
    // others: 11 entries in all.
    if (b < 8) {
      steps.push_back({Cell{glyph::dark_shade, a, b}, a});
      steps.push_back({Cell{glyph::medium_shade, a, b}, a});
      steps.push_back({Cell{glyph::light_shade, a, b}, b});
    } else if (a < 8) {
      // The next colour is bright and must be the text colour, so the roles swap and the shades
      // thicken instead, still running from a towards b.
      steps.push_back({Cell{glyph::light_shade, b, a}, a});
      steps.push_back({Cell{glyph::medium_shade, b, a}, b});
      steps.push_back({Cell{glyph::dark_shade, b, a}, b});
    }
  }
  return steps;
}

Shade ramp_at(const Ramp& ramp, double t) {
  const std::vector<Shade> steps = ramp_steps(ramp);
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  // Picks the nearest entry of the list, shades included, so colours are not evenly spaced along
  // t. {15, 14, 12, 4} has 7 entries, and t = 0.5 lands on entry 3, the dark shade of 12 over 4.
  return steps[static_cast<size_t>(std::lround(t * (steps.size() - 1)))];
}

void gradient_across(Canvas& canvas, int column, int row, int width, const Ramp& ramp) {
  for (int i = 0; i < width; ++i) {
    // A width of 1 takes the first colour and avoids dividing by zero. Rounding gives the end
    // steps about half the room of the others: 7 entries over 23 cells start with 2 cells of the
    // first and 4 of the second.
    const Shade s = ramp_at(ramp, width > 1 ? static_cast<double>(i) / (width - 1) : 0.0);
    put_glyph(canvas, column + i, row, s.cell.glyph, s.cell.fg, s.cell.bg);
  }
}

void gradient_down(Canvas& canvas, int column, int row, int height, const Ramp& ramp) {
  for (int i = 0; i < height; ++i) {
    const Shade s = ramp_at(ramp, height > 1 ? static_cast<double>(i) / (height - 1) : 0.0);
    put_glyph(canvas, column, row + i, s.cell.glyph, s.cell.fg, s.cell.bg);
  }
}

void write_screen_source(const Canvas& canvas, const std::string& path,
                         const std::string& comment) {
  static const char hex[] = "0123456789abcdef";
  std::string text = "# " + comment + "\n# Written by artgen (tools/art); edit the generator, not this file.\n[glyphs]\n";
  bool any_background = false;
  for (int row = 1; row <= canvas.rows; ++row) {
    text += '|';
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = cell_at(canvas, column, row);
      char buf[4];
      // Glyph 0 is written as a space, in line with recolour, which treats both as blank.
      const uint8_t shown = cell.glyph == 0 ? ' ' : cell.glyph;
      text.append(buf, utf8_encode(cp437_to_unicode(shown), buf));
      // Gathered while the glyphs are written, so that the choice of leaving out the background
      // section needs no pass of its own.
      any_background = any_background || cell.bg != 0;
    }
    text += "|\n";
  }
  text += "[foreground]\n";
  for (int row = 1; row <= canvas.rows; ++row) {
    text += '|';
    // One hex digit per cell, so colours 10 to 15 appear as a to f and the columns line up with
    // those of the glyph section.
    for (int column = 1; column <= 80; ++column) text += hex[cell_at(canvas, column, row).fg];
    text += "|\n";
  }
  if (any_background) {
    text += "[background]\n";
    for (int row = 1; row <= canvas.rows; ++row) {
      text += '|';
      for (int column = 1; column <= 80; ++column) text += hex[cell_at(canvas, column, row).bg];
      text += "|\n";
    }
  }
  // Opened once the text is complete, because opening empties the old file. Binary mode keeps line
  // ends as a bare newline on Windows too, so the committed sources do not differ by platform.
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Also catches a failed open, for instance when the folder does not exist: the stream is then
  // already in its failed state and the output above does nothing.
  if (!out) art_fail("cannot write " + path);
}
