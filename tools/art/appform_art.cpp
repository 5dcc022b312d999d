// appform's art: the three title screens, the exit screen and the three after-save screens.
// They share a frame around the menu, a title line and the artists' tags, and each shows the
// group's logo drawn anew from the block font: lit from another side, in another ramp, at
// another size. The texts the program writes over them (the menu) and the cells it animates
// (the key prompt) are left as the program expects to find them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <initializer_list>
#include <string>

#include "tools/art/canvas.h"
#include "tools/art/font.h"
#include "tools/art/generators.h"
#include "tools/art/house_style.h"

namespace {

const char* const title_text = "kwz!zedizevazudovudedoze v1.2";

// The menu rows as the program writes them at column 4: item 1 highlighted.
const char* const menu_texts[3] = {
    " .artist%applicationform.                                         .apply. ",
    " .some%interesting%crap%about%a%zumbletrovskaquinoperlatz.         .crap. ",
    " .exit%tha%kwz!zedizevazudovudedoze.                               .exit. ",
};

void put_menu(Canvas& c) {
  for (int i = 0; i < 3; ++i) put_text(c, 4, 22 + i, menu_texts[i], i == 0 ? 11 : 3);
}

// The artist's tag beside the group's: "tz!kwz" style, small letters.
int put_tag(Canvas& c, int column, int row, const char* initials, int initials_colour,
            int group_colour) {
  int at = put_text(c, column, row, initials, initials_colour);
  at = put_text(c, at, row, "!", 8);
  return put_text(c, at, row, "kwz", group_colour);
}

// The frame around the menu: rows 21 to 25, its sides in columns 2 and 79, so that the menu's
// columns 4 to 77 stay free.
void menu_frame(Canvas& c, Lines lines, int colour, int corner_colour) {
  frame(c, 2, 21, 78, 5, lines, colour);
  for (int column : {2, 79})
    for (int row : {21, 25}) recolour(c, column, row, 1, corner_colour);
}

// Copies the cells of a row from `first` to `last` to their mirror images: cell `column` goes
// to `mirror_sum` - `column` (the sum of a centred text's first and last columns), so that
// the two ends of a rule or a horizon match cell for cell.
void mirror_cells(Canvas& c, int row, int first, int last, int mirror_sum) {
  for (int column = first; column <= last; ++column)
    cell_at(c, mirror_sum - column, row) = cell_at(c, column, row);
}

// Stars and embers belong around a logo, not in the holes of its letters: the box the logo
// will cover (with room for its shadow) is cleared of them before it is drawn.
void clear_behind(Canvas& c, int column, int row, const Mask& logo, int shadow_pixels) {
  const int right = std::min(80, column + mask_columns(logo) + shadow_pixels / 2);
  const int bottom = std::min(c.rows, row + mask_rows(logo) + shadow_pixels / 4);
  fill(c, column, row, right - column + 1, bottom - row + 1, ' ', 7);
}

// The title between two ramps that fade in from the screen's edges, the right one the mirror
// of the left, cell for cell, about the title's middle.
void title_between_ramps(Canvas& c, int row, const Ramp& ramp, const Ramp& text_ramp) {
  const int width = text_length(title_text);
  const int column = 1 + (80 - width) / 2;
  gradient_across(c, 1, row, column - 2, ramp);
  mirror_cells(c, row, 1, column - 2, 2 * column + width - 1);
  put_text_ramp(c, column, row, title_text, text_ramp, true);
}

void write_title_0(const std::string& root) {
  Canvas c = make_canvas();
  title_between_ramps(c, 2, {0, 1, 9, 3, 11}, {3, 11, 15});

  // The logo on ice: lit from above, its top edges white, standing on a blue extrusion, its
  // letters set a little apart so that the k's arms have room; and its reflection fading
  // into the dark below it.
  LogoStyle style;
  style.face = {11, 3, 9};
  style.highlight = 15;
  style.highlight_reach = 0.3;
  style.depth = 2;
  style.depth_ramp = {9, 1};
  Font spaced = block_font;
  spaced.gap = 2;
  const Mask logo = word_mask(spaced, "kwz", 5, 2);
  const int logo_column = 1 + (80 - mask_columns(logo)) / 2;
  sprinkle(c, 2, 3, 78, 17, 22, "·∙.·", {1, 8}, 7);
  clear_behind(c, logo_column, 5, logo, 4);
  draw_logo(c, logo_column, 5, logo, style);
  LogoStyle mirror;
  mirror.face = {9, 1};
  const Mask reflection = flipped(cropped_top(word_mask(spaced, "kwz", 5, 1), 2));
  clear_behind(c, logo_column, 15, reflection, 0);
  draw_logo(c, logo_column, 15, reflection, mirror);
  // The ice's edge: a line under the logo whose ends fade out at the screen's edges, the
  // right end the mirror of the left.
  horizontal_line(c, logo_column - 2, 14, mask_columns(logo) + 4, false, 1);
  gradient_across(c, 1, 14, logo_column - 3, {0, 1});
  mirror_cells(c, 14, 1, logo_column - 3, 2 * logo_column + mask_columns(logo) - 1);
  // Touches by hand where the renderer's rules fall short: the w's middle stem, which starts
  // lower than the others, gets their white cap (the caps reach only the top of the word),
  // and the notch under it at the foot is closed with the extrusion beside it.
  // The k is 6 font pixels wide and the stem 4 pixels into the w; it starts on the w's fifth
  // font row, and the foot is its eighth (each font pixel 5 columns by one row).
  const int stem_column = logo_column + (6 + spaced.gap + 4) * 5 / 2;
  for (int column = stem_column; column < stem_column + 5; ++column)
    touch_up(c, column, 5 + 4, U'░', Cell{glyph::upper_half, 15, 3});
  touch_up(c, stem_column, 5 + 7, U' ', cell_at(c, stem_column + 1, 5 + 7));
  put_tag(c, 73, 3, "tz", 7, 11);
  put_centred(c, 19, ".ansi.%.ascii.%.vga.%.tunes.%.since.ninety.four.", 3);
  recolour(c, 1 + (80 - 49) / 2, 19, 49, 3);
  menu_frame(c, Lines::single, 1, 9);
  put_menu(c);
  write_screen_source(c, screen_path(root, "appform", "title_0"), "appform title screen 0: the ice logo");
}

// A run of single horizontal lines, as text.
std::string line_of(int width) {
  std::string line;
  for (int i = 0; i < width; ++i) line += "─";
  return line;
}

// Flames across the screen's width, rows top_row to top_row + rows - 1: each column of pixels
// burns to its own height, white-yellow at the root, red above, dark red at the tips.
void draw_flames(Canvas& c, int top_row, int rows) {
  Pixels fire = make_pixels(160, rows * 2);
  for (int x = 0; x < 160; ++x) {
    const double wave = std::sin(x * 0.21) * 2.2 + std::sin(x * 0.57 + 1.3) * 1.6 + std::sin(x * 1.7) * 0.8;
    const int height =
        std::clamp(static_cast<int>(std::lround(rows * 1.1 + wave * rows / 4.0)), 1, rows * 2);
    for (int i = 0; i < height; ++i) {
      const double up = static_cast<double>(i) / height;
      const int colour = up < 0.25 ? 14 : up < 0.6 ? 12 : 4;
      fire.set(x, rows * 2 - 1 - i, colour);
    }
  }
  draw_pixels(c, 1, top_row, fire);
}

// The tips of flames drawn on rows top_row to top_row + rows - 1 thin out into the dark: a
// dark red cell on top of a column turns to a shade, and the highest columns send a wisp of
// light shade up a row.
void thin_flame_tips(Canvas& c, int top_row, int rows) {
  auto top_of = [&](int column) {
    for (int row = top_row; row < top_row + rows; ++row)
      if (cell_at(c, column, row).glyph != ' ') return row;
    return top_row + rows;
  };
  int tops[81];
  for (int column = 1; column <= 80; ++column) tops[column] = top_of(column);
  for (int column = 1; column <= 80; ++column) {
    const int row = tops[column];
    if (row >= top_row + rows) continue;
    Cell& tip = cell_at(c, column, row);
    if (tip.glyph != glyph::full_block || tip.fg != 4) continue;
    tip = Cell{glyph::medium_shade, 4, 0};
    const bool peak = (column == 1 || tops[column - 1] > row) && (column == 80 || tops[column + 1] >= row);
    if (peak && row > top_row - 1 && row - 1 >= 1 && cell_at(c, column, row - 1).glyph == ' ')
      cell_at(c, column, row - 1) = Cell{glyph::light_shade, 4, 0};
  }
}

// Two bright colours cannot share a cell: where a solid cell of `upper` sits right on one of
// `lower` (rows first_row to last_row), the upper one becomes its dark shade over light grey,
// a paler step between the two.
void soften_cut(Canvas& c, int first_row, int last_row, int upper, int lower) {
  for (int row = first_row; row < last_row; ++row)
    for (int column = 1; column <= 80; ++column) {
      Cell& cell = cell_at(c, column, row);
      const Cell& below = cell_at(c, column, row + 1);
      if (cell.glyph == glyph::full_block && cell.fg == upper && below.glyph == glyph::full_block &&
          below.fg == lower)
        cell = Cell{glyph::dark_shade, static_cast<uint8_t>(upper), 7};
    }
}

// The fire logo's letters, drawn for it alone a cell to a character ('#' set): bold strokes
// four columns wide, a k whose arm and leg leave its stem in steps of a row with room for a
// dark notch above the join, a w whose middle stem starts lower over a flat base, and a z
// with a stepped diagonal; four columns between the letters, twice the slots inside the w.
// Rows 0-2 hold the k's ascender.
const char* const fire_letters[] = {
    "####...............................................",
    "####...............................................",
    "####...............................................",
    "####......####....####........####....#############",
    "####....####......####........####....#############",
    "##########........####........####..........#######",
    "########..........####..####..####..........#####..",
    "########..........####..####..####........#####....",
    "####..#####.......####..####..####......#####......",
    "####...#####......####..####..####....#######......",
    "####....#####.....################....#############",
    "####.....#####.....##############.....#############",
};

// Where the white heat at the letters' foot licks up into the yellow: a tongue starting at a
// column (counted from the logo's first), each of its columns rising by a number of rows.
struct Tongue {
  int offset;
  const char* rises;
};
constexpr Tongue white_tongues[] = {{1, "1232"}, {7, "1111"}, {19, "1122"}, {25, "1111"},
                                    {31, "1222"}, {41, "1111"}, {44, "1112"}};
constexpr int white_from_row = 13;

// The row at which a column of the letters turns white.
int white_top(int logo_column, int column) {
  int top = white_from_row;
  for (const Tongue& t : white_tongues) {
    const int at = column - logo_column - t.offset;
    if (at < 0 || at >= static_cast<int>(std::strlen(t.rises))) continue;
    top = std::min(top, white_from_row - (t.rises[at] - '0'));
  }
  return top;
}

// The fire's heat on the letters drawn in yellow from first_row (the k's top) to last_row: a
// light red tip on the k's ascender, stepping through orange shades into the yellow, and
// white hot at the foot.
void heat_letters(Canvas& c, int logo_column, int last_column, int first_row, int last_row) {
  for (int row = first_row; row <= last_row; ++row)
    for (int column = std::max(logo_column - 1, 1); column <= std::min(last_column, 80); ++column) {
      Cell& cell = cell_at(c, column, row);
      if (cell.fg != 14) continue;
      const bool solid = cell.glyph == glyph::full_block;
      const int from_top = row - first_row;
      if (from_top <= 1) {
        cell.fg = 12;
      } else if (from_top == 2) {
        if (solid) cell = Cell{glyph::medium_shade, 14, 4};
        else cell.fg = 12;
      } else if (from_top == 3) {
        if (solid) cell = Cell{glyph::dark_shade, 14, 4};
      } else {
        // A half cell at a stroke's edge turns white with the cell beside it.
        int top = white_top(logo_column, column);
        if (!solid)
          top = std::min({top, white_top(logo_column, column - 1), white_top(logo_column, column + 1)});
        if (row >= top) cell.fg = 15;
      }
    }
}

// Where a slanted stroke's edge steps by half a cell, the outline's corner fills a whole cell
// with red. That cell keeps only the half where the outline runs in the row above or below
// it, so that the outline stays half a cell wide down the whole edge: on the left of a stroke
// its right half, on the right of a stroke its left half, beside the shadow if one falls there.
void even_side_outlines(Canvas& c, int first_column, int last_column, int first_row, int last_row) {
  auto face = [](const Cell& cell) { return cell.fg == 14; };
  auto red_right_half = [](const Cell& cell) {
    return (cell.glyph == glyph::left_half && cell.fg == 0 && cell.bg == 4) ||
           (cell.glyph == glyph::right_half && cell.fg == 4);
  };
  auto red_left_half = [](const Cell& cell) {
    return (cell.glyph == glyph::left_half && cell.fg == 4) ||
           (cell.glyph == glyph::right_half && cell.fg == 8 && cell.bg == 4);
  };
  const Canvas drawn = c;
  for (int row = std::max(first_row, 2); row <= std::min(last_row, c.rows - 1); ++row)
    for (int column = std::max(first_column, 2); column <= std::min(last_column, 79); ++column) {
      const Cell& cell = cell_at(drawn, column, row);
      if (cell.glyph != glyph::full_block || cell.fg != 4) continue;
      const Cell& left = cell_at(drawn, column - 1, row);
      const Cell& right = cell_at(drawn, column + 1, row);
      const Cell& above = cell_at(drawn, column, row - 1);
      const Cell& below = cell_at(drawn, column, row + 1);
      if (left.glyph == ' ' && left.bg == 0 && face(right) && red_right_half(above))
        cell_at(c, column, row) = Cell{glyph::right_half, 4, 0};
      else if (face(left) && !face(right) && (red_left_half(above) || red_left_half(below)))
        cell_at(c, column, row) = right.fg == 8 ? Cell{glyph::right_half, 8, 4} : Cell{glyph::left_half, 4, 0};
    }
}

// The shadow thrown into the air to the right of a stroke falls in one pattern down the whole
// edge: a solid grey next to the outline (a half cell where the outline's cell already holds
// it), then one cell of medium shade, then the dark.
void even_right_shadows(Canvas& c, int first_column, int last_column, int first_row, int last_row) {
  auto shadow = [](const Cell& cell) {
    return cell.fg == 8 && cell.bg == 0 &&
           (cell.glyph == glyph::medium_shade || cell.glyph == glyph::full_block);
  };
  for (int row = first_row; row <= last_row; ++row)
    for (int column = std::max(first_column, 1); column < std::min(last_column, 80); ++column) {
      const Cell& edge = cell_at(c, column, row);
      const bool solid_half = edge.glyph == glyph::right_half && edge.fg == 8 && edge.bg == 4;
      const bool red_right = (edge.glyph == glyph::full_block && edge.fg == 4) ||
                             (edge.glyph == glyph::left_half && edge.bg == 4);
      if (!solid_half && !red_right) continue;
      int run = 0;
      while (column + 1 + run <= 80 && shadow(cell_at(c, column + 1 + run, row))) ++run;
      const int want = solid_half ? 1 : 2;
      if (run < want || column + 1 + run > 80) continue;
      const Cell& after = cell_at(c, column + 1 + run, row);
      if (after.glyph != ' ' || after.bg != 0) continue;
      for (int i = 0; i < run; ++i) {
        Cell& cell = cell_at(c, column + 1 + i, row);
        if (i >= want) cell = Cell{' ', 7, 0};
        else if (i == want - 1) cell = Cell{glyph::medium_shade, 8, 0};
        else cell = Cell{glyph::full_block, 8, 0};
      }
    }
}

// The fire under the fire logo, drawn by hand at half a cell's height (two lines to a row of
// the screen): tongues of different heights, widths and leans, tall in the open sides and low
// under the letters, each with a dark red rim over light red over a yellow heart.
const char* const fire_halves[] = {
    "   d                                                                            ",
    "   d                                                                            ",
    "   dd                                                                           ",
    "  dRd                                                                       d   ",
    "  dRd                                                                      dRd  ",
    "  dRRd                                                                    dRRd  ",
    "  dRRd    d                                                              dRRRd  ",
    "  dRRRd  dd                                                          d   dRYRd  ",
    "  dRYRd dRd         d                                               dd  dRRYRd  ",
    " dRRYRd dRd         dd        d                  d                 dRd  dRYYRd  ",
    " dRYYRRdRRddd       dRd   d  dRd            d    dd   dd           dRRddRYYYRd  ",
    " dRYYYRdRYddRd     dRRd  dRd dRd  dd       dd   dRd   dRd      dd dRYRddRYYYRd  ",
    " dRYYYRRYRddRRdd  dRYRd dRYRdRRRddRRdd   ddRd   dRRd  dRRdd  ddRRdRYYRRRYYYYRd  ",
    " RYYYYYYYRRdYRRRddRYYRddRYYYRYYYRdRYRRdddRRYddddRYRRddRYYRRddRRYRRdRYYRYYYYYRRd ",
    "RYYYYYYYRYYRYYYYRRYYYYRRYYYYYYYYYRYYYRRRRYYYRRRRYYYYRRYYRYYRRYYYYYRYYYYYYYYYYYRR",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
};
constexpr int fire_top_row = 13;

// A colour of the fire, drawn as a character: dark, dark red, light red or yellow.
uint8_t fire_colour(char drawn) {
  switch (drawn) {
    case ' ': return 0;
    case 'd': return 4;
    case 'R': return 12;
    case 'Y': return 14;
    default: art_fail("the fire holds a colour it does not know");
  }
  return 0;
}

// The cell that shows one colour over another. A cell holds one bright colour at most, so
// light red over yellow (or under it) is the orange shade between them.
Cell fire_cell(char top, char bottom) {
  const uint8_t upper = fire_colour(top);
  const uint8_t lower = fire_colour(bottom);
  if (upper == lower) return upper == 0 ? Cell{' ', 7, 0} : Cell{glyph::full_block, upper, 0};
  if (upper >= 8 && lower >= 8) return Cell{glyph::dark_shade, 14, 4};
  if (lower >= 8 || (upper == 0 && lower == 4)) return Cell{glyph::lower_half, lower, upper};
  return Cell{glyph::upper_half, upper, lower};
}

// The lowest half of a cell that shows anything (0 the top half, 1 the bottom), or -1.
int lowest_half(const Cell& cell) {
  if (cell.glyph == ' ' && cell.bg == 0) return -1;
  return cell.glyph == glyph::upper_half && cell.bg == 0 ? 0 : 1;
}

// The fire is drawn over the dark only: where it rises beside or under the logo, every flame
// keeps a clear row (two halves) or a clear column away from the letters and their shadow,
// and a flame that would come closer stops the generator.
void draw_fire(Canvas& c) {
  const Canvas drawn = c;
  const int halves = static_cast<int>(std::size(fire_halves));
  for (int half = 0; half < halves; ++half) {
    if (std::strlen(fire_halves[half]) != 80) art_fail("a line of the fire is not 80 cells wide");
    for (int column = 1; column <= 80; ++column) {
      if (fire_halves[half][column - 1] == ' ') continue;
      const int at = 2 * fire_top_row + half;
      for (int near = std::max(column - 1, 1); near <= std::min(column + 1, 80); ++near)
        for (int row = fire_top_row - 1; row <= std::min(fire_top_row + half / 2 + 1, 20); ++row) {
          const int lowest = lowest_half(cell_at(drawn, near, row));
          if (lowest >= 0 && at - (2 * row + lowest) < 3) art_fail("a flame touches the logo");
        }
    }
  }
  for (int half = 0; half + 1 < halves; half += 2)
    for (int column = 1; column <= 80; ++column) {
      const char top = fire_halves[half][column - 1];
      const char bottom = fire_halves[half + 1][column - 1];
      if (top == ' ' && bottom == ' ') continue;
      cell_at(c, column, fire_top_row + half / 2) = fire_cell(top, bottom);
    }
  // A tongue's dark red side is half a cell thick, as the logo's outline is: where a whole
  // cell of it stands between the dark and the light red, it keeps only its inner half.
  auto at = [](int half, int column) {
    return column < 1 || column > 80 ? ' ' : fire_halves[half][column - 1];
  };
  auto lit = [](char drawn) { return drawn == 'R' || drawn == 'Y'; };
  for (int half = 0; half + 1 < halves; half += 2)
    for (int column = 1; column <= 80; ++column) {
      if (at(half, column) != 'd' || at(half + 1, column) != 'd') continue;
      const bool dark_left = at(half, column - 1) == ' ' && at(half + 1, column - 1) == ' ';
      const bool dark_right = at(half, column + 1) == ' ' && at(half + 1, column + 1) == ' ';
      const bool lit_left = lit(at(half, column - 1)) && lit(at(half + 1, column - 1));
      const bool lit_right = lit(at(half, column + 1)) && lit(at(half + 1, column + 1));
      Cell& cell = cell_at(c, column, fire_top_row + half / 2);
      if (dark_left && lit_right) cell = Cell{glyph::right_half, 4, 0};
      else if (lit_left && dark_right) cell = Cell{glyph::left_half, 4, 0};
    }
}

void write_title_1(const std::string& root) {
  Canvas c = make_canvas();
  // The title burns in from the left between two lines that glow out of the dark, a cell
  // short of each edge and as long as each other.
  const int width = text_length(title_text);
  const int column = 1 + (80 - width) / 2;
  put_text_ramp(c, 2, 1, line_of(column - 3), {8, 4, 12}, false);
  put_text_ramp(c, column, 1, title_text, {12, 14, 15}, false);
  put_text_ramp(c, column + width + 2, 1, line_of(column - 3), {12, 4, 8}, false);

  // The logo in flames: leaning forward, a thick dark red outline and a shadow of medium
  // shade thrown down and to the right; drawn in yellow, then heated from below.
  LogoStyle style;
  style.face = {14};
  style.outline = 4;
  style.shadow = 8;
  style.shadow_dx = 4;
  style.shadow_dy = 2;
  style.shadow_glyph = glyph::medium_shade;
  const Mask logo = slanted(
      drawn_mask(fire_letters, static_cast<int>(std::size(fire_letters)), "the fire logo's letters"),
      4);
  Canvas measure = make_canvas();
  const int span = draw_logo(measure, 2, 4, logo, style);
  // Centred by its letters and outline; the shadow falls into the air on the right.
  const int logo_column = 3 + (80 - span) / 2;
  draw_logo(c, logo_column, 4, logo, style);
  even_side_outlines(c, logo_column - 1, logo_column + span, 4, 16);
  heat_letters(c, logo_column, logo_column + span, 4, 16);
  even_right_shadows(c, logo_column - 1, logo_column + span + 2, 4, 16);

  // The k's ascender ends in a lick of flame: its top left corner cut on the slant, rising
  // to the right, and its shadow starting level with the cut tip.
  touch_up(c, 16, 3, U'▀', Cell{' ', 7, 0});
  touch_up(c, 17, 3, U'▀', Cell{' ', 7, 0});
  touch_up(c, 16, 4, U'▐', Cell{glyph::lower_half, 4, 0});
  touch_up(c, 17, 4, U'█', Cell{glyph::lower_half, 12, 4});
  // Its shadow beside it is one band, a solid grey then a medium shade, from the tip down.
  touch_up(c, 21, 4, U' ', Cell{glyph::full_block, 8, 0});
  touch_up(c, 22, 4, U' ', Cell{glyph::medium_shade, 8, 0});
  for (const int row : {6, 7}) {
    touch_up(c, 21, row, U'▒', Cell{glyph::full_block, 8, 0});
    touch_up(c, 22, row, U' ', Cell{glyph::medium_shade, 8, 0});
  }
  touch_up(c, 22, 8, U'▀', Cell{glyph::upper_half, 8, 4});
  // Its light red runs down the right a row further, so that the heat's steps under the tip
  // slant with the cut.
  touch_up(c, 18, 6, U'▒', Cell{glyph::full_block, 12, 0});
  touch_up(c, 19, 6, U'▒', Cell{glyph::full_block, 12, 0});

  // Where a diagonal's edge steps a whole cell, its outline doubles to a full red cell beside
  // the half cell of the row below; these keep only the half on the outline's side, the other
  // half in the face's colour.
  struct Half {
    int column, row;
    uint8_t glyph;
    int face;
  };
  constexpr Half halves[] = {
      {23, 10, glyph::left_half, 14},   // the k's arm meeting its leg
      {58, 10, glyph::right_half, 14},  // the z's inner stair
      {56, 11, glyph::right_half, 14},
      {64, 10, glyph::left_half, 14},   // the z's outer stair
      {62, 11, glyph::left_half, 15},
  };
  for (const Half& h : halves)
    touch_up(c, h.column, h.row, U'█', Cell{h.glyph, static_cast<uint8_t>(h.face), 4});

  // The top left corners of the w's posts and the z's bar, rounded by half a cell as the k's
  // stem is, so that the outline stays half a cell wide round the corner.
  for (const int corner : {33, 45, 53})
    touch_up(c, corner, 7, U'█', Cell{glyph::right_half, 4, 0});

  // Sparks drifting up from the flames at the sides, yellow near them, red as they climb
  // and cool. Each lands in the air.
  draw_fire(c);
  struct Spark {
    int column, row;
    const char* glyph;
    int colour;
  };
  constexpr Spark sparks[] = {
      {3, 11, "·", 4}, {7, 12, "∙", 14}, {9, 14, "∙", 12},
      {75, 11, "·", 4}, {78, 12, "∙", 12}, {72, 14, "∙", 14},
  };
  for (const Spark& s : sparks) {
    if (cell_at(c, s.column, s.row).glyph != ' ') art_fail("a spark lands on the logo");
    put_text(c, s.column, s.row, s.glyph, s.colour);
  }
  put_tag(c, 71, 3, "mk", 14, 12);
  menu_frame(c, Lines::double_horizontal, 4, 12);
  put_menu(c);
  write_screen_source(c, screen_path(root, "appform", "title_1"), "appform title screen 1: the fire logo");
}

// The chrome of the third title screen and its after-save screen: grey shades lit from
// above, white top edges over the upper half, a thin purple outline and a
// blue shadow thrown down and to the right.
LogoStyle chrome_style() {
  LogoStyle style;
  style.face = {15, 7, 8};
  style.highlight = 15;
  style.highlight_reach = 0.5;
  style.outline = 5;
  style.open_narrow_gaps = true;
  style.shadow = 1;
  style.shadow_in_holes = false;
  return style;
}

void write_title_2(const std::string& root) {
  Canvas c = make_canvas();
  // A double frame round the whole screen, the title set into its top edge and the menu
  // divided off at the bottom.
  frame(c, 2, 1, 78, 25, Lines::double_both, 5);
  horizontal_line(c, 3, 21, 76, true, 5);
  connect_line(c, 2, 21, 5);
  connect_line(c, 79, 21, 5);
  const int width = text_length(title_text);
  const int column = 1 + (80 - width) / 2;
  // The title is an odd number of cells and the frame's edge an even one: a space more on
  // the right keeps the two runs of the edge as long as each other.
  put_text(c, column - 2, 1, "╡ ", 5);
  put_text_ramp(c, column, 1, title_text, {7, 15}, true);
  put_text(c, column + width, 1, "  ╞", 5);

  // The logo in chrome: grey shades lit from above, white top edges over
  // the upper half, a thin purple outline and a blue shadow down and to the right; a row of
  // air between it and the frame, and the tag under it.
  const LogoStyle style = chrome_style();
  const Mask logo = word_mask(block_font, "kwz", 5, 2);
  const int logo_column = 1 + (80 - mask_columns(logo)) / 2;
  draw_logo(c, logo_column, 4, logo, style);
  put_tag(c, 71, 13, "rb", 13, 7);

  // Chrome bars beside the tag line, and what the group looks for below it.
  put_centred(c, 15, ".members.%.wanted.", 13);
  put_text_ramp(c, 5, 15, line_of(26), {8, 7, 15}, false);
  put_text_ramp(c, 51, 15, line_of(26), {15, 7, 8}, false);
  put_centred(c, 17, "ansi%artists%.%coders%.%writers%.%vga%artists", 5);
  put_centred(c, 19, ".apply.below.%.get.tha.packz.%.call.tha.boards.", 8);
  recolour(c, 1 + (80 - 48) / 2, 19, 48, 8);
  put_menu(c);
  write_screen_source(c, screen_path(root, "appform", "title_2"), "appform title screen 2: the chrome logo");
}

// A line of text made of parts in their own colours, centred on its row.
struct Part {
  const char* text;
  int colour;
};
void put_parts_centred(Canvas& c, int row, std::initializer_list<Part> parts) {
  int width = 0;
  for (const Part& p : parts) width += text_length(p.text);
  int column = 1 + (80 - width) / 2;
  for (const Part& p : parts) column = put_text(c, column, row, p.text, p.colour);
}

void write_exit(const std::string& root) {
  Canvas c = make_canvas();
  // The thanks line is an odd number of cells, centred on column 40, so the rule under it
  // spans columns 1-79 to fade out equally on both sides.
  put_text_ramp(c, 1, 2, line_of(79), {0, 1, 9, 15, 9, 1, 0}, false);
  put_parts_centred(c, 2, {{" .thanx%for%using%the%", 9}, {title_text, 11}, {". ", 9}});

  // The logo in tz's ice, leaning forward like the fire logo: lit from above, white top edges, light
  // cyan through cyan into light blue in shade steps, a dark blue outline and a shadow of medium
  // shade thrown down and to the right; under it the ice's edge of the first title screen.
  LogoStyle style;
  style.face = {15, 11, 3, 9};
  style.highlight = 15;
  style.highlight_reach = 0.3;
  style.outline = 1;
  style.open_narrow_gaps = true;
  style.shadow = 8;
  style.shadow_dx = 4;
  style.shadow_dy = 2;
  style.shadow_glyph = glyph::medium_shade;
  Font spaced = block_font;
  spaced.gap += 1;
  const Mask logo = slanted(word_mask(spaced, "kwz", 4, 2), 4);
  const int logo_column = 1 + (80 - mask_columns(logo)) / 2;
  sprinkle(c, 2, 3, 78, 12, 18, "·∙.", {1, 9, 8}, 5);
  clear_behind(c, logo_column, 4, logo, 4);
  draw_logo(c, logo_column, 4, logo, style);
  // Touches by hand. The k's stem keeps no solid light cyan strip down its left edge, which
  // no other letter has: the cell takes the shade beside it.
  touch_up(c, 15, 6, U'█', cell_at(c, 16, 6));
  // The notch between the k's stem and its leg stays dark down to the floor's shadow, so
  // that the stem and the leg stand apart.
  touch_up(c, 19, 9, U'▄', Cell{glyph::upper_half, 1, 0});
  touch_up(c, 19, 10, U'▒', Cell{' ', 7, 0});
  touch_up(c, 19, 11, U'▒', Cell{' ', 7, 0});
  touch_up(c, 18, 11, U'▐', Cell{glyph::left_half, 1, 0});
  // The w's middle stem starts lower than the others and misses their white cap.
  touch_up(c, 38, 8, U'▌', Cell{glyph::right_half, 15, 1});
  for (int column = 39; column <= 41; ++column) touch_up(c, column, 8, U'█', Cell{glyph::full_block, 15, 0});
  touch_up(c, 42, 8, U'▌', Cell{glyph::left_half, 15, 1});
  // The shadow under the z's top bar runs on unbroken.
  touch_up(c, 58, 7, U'█', cell_at(c, 59, 7));
  put_tag(c, logo_column + mask_columns(logo) + 3, 12, "tz", 7, 11);
  put_text_ramp(c, 2, 15, line_of(78), {1, 9, 11, 15, 11, 9, 1}, false);

  put_centred(c, 17, ".ansi.%.ascii.%.vga.%.tunes.%.coding.", 3);
  put_centred(c, 18, ".join%the%crew.%.call%our%boards.%.spread%the%word.", 8);
  put_text_ramp(c, 1, 20, line_of(80), {0, 8, 1, 9, 1, 8, 0}, false);
  // The rules' ends fade into black: their black line cells are blanks.
  for (int row : {2, 20})
    for (int column = 1; column <= 80; ++column)
      if (cell_at(c, column, row).fg == 0 && cell_at(c, column, row).bg == 0)
        cell_at(c, column, row) = Cell{' ', 7, 0};

  // The credits.
  put_parts_centred(c, 22, {{".code%by%", 8}, {"grelkin%vexlor", 15}, {".%%.art%by%", 8},
                            {"tz%mk%rb", 11}, {".%%.tunes%by%", 8}, {"tha%crew", 11}, {".", 8}});
  put_parts_centred(c, 23, {{".", 9}, {"kwz", 11}, {"%sayz%bye.%%see%ya%on%tha%boards!", 9}});
  write_screen_source(c, screen_path(root, "appform", "exit"), "appform exit screen");
}

// The after-save screens leave columns 69 to 79 of row 24 to the key prompt; a line leads the
// eye there from the left.
void lead_to_prompt(Canvas& c, const Ramp& ramp, int colour) {
  put_text_ramp(c, 1, 24, line_of(66), ramp, false);
  put_text(c, 67, 24, "»", colour);
}

void write_after_save_0(const std::string& root) {
  Canvas c = make_canvas();
  // The word in ice: lit from above, a white glint on the top of every stroke, light cyan
  // through cyan into light blue, standing on a blue extrusion, with air to every edge of the
  // screen and to the frame below.
  LogoStyle style;
  style.face = {11, 11, 3, 9};
  style.depth = 1;
  style.depth_ramp = {1};
  Font spaced = block_font;
  spaced.gap += 1;
  const Mask logo = word_mask(spaced, "saved!", 3, 2);
  const int logo_column = 1 + (80 - mask_columns(logo) - 1) / 2;
  sprinkle(c, 2, 1, 78, 10, 20, "·∙.", {1, 9, 8}, 21);
  clear_behind(c, logo_column, 2, logo, 2);
  draw_logo(c, logo_column, 3, logo, style);
  glint_tops(c, logo_column, 3, logo, 15);

  frame(c, 4, 12, 73, 10, Lines::single, 9);
  for (int column : {4, 76})
    for (int row : {12, 21}) recolour(c, column, row, 1, 11);
  light_frame(c, 4, 12, 73, 10, 11, 3, 1);
  put_text(c, 6, 12, " kwz!zedizevazudovudedoze ", 9);
  put_parts_centred(c, 14, {{".your%application%has%been%saved%as%", 3}, {"XX-APPLY.KWZ", 15}, {".", 3}});
  put_centred(c, 16, ".now%zip%it%together%with%some%new%work%made%exclusively%for%kwz.", 11);
  put_centred(c, 17, ".and%upload%it%to%one%of%our%headquarters%boards.", 11);
  put_centred(c, 18, ".then%contact%a%staff%member%by%leaving%mail.", 11);
  put_parts_centred(c, 20, {{".good%luck%from%tha%whole%", 3}, {"kwz", 15}, {"%crew!", 3}});
  put_tag(c, 71, 23, "tz", 7, 11);
  lead_to_prompt(c, {0, 1, 9, 11}, 11);
  write_screen_source(c, screen_path(root, "appform", "after_save_0"), "appform after-save screen 0");
}

void write_after_save_1(const std::string& root) {
  Canvas c = make_canvas();
  LogoStyle style;
  style.face = {15, 14, 12};
  style.light = Light::bottom;
  style.outline = 4;
  style.shadow = 8;
  style.shadow_dx = 4;
  style.shadow_glyph = glyph::medium_shade;
  style.face_tongues = true;
  // Half a row of air above the word, so its outline keeps off the top row; the word, its
  // outline and its shadow centred.
  const Mask logo = padded(slanted(word_mask(block_font, "done!", 4, 2), 3), 0, 1);
  Canvas measure = make_canvas();
  const int span = draw_logo(measure, 2, 2, logo, style);
  const int logo_column = 2 + (80 - span) / 2;
  draw_logo(c, logo_column, 2, logo, style);
  soften_cut(c, 2, 11, 14, 15);
  for (int band = 0; band < 2; ++band)
    sprinkle(c, 1, 1 + band * 5, 80, 5, 8 + band * 10, "∙·.°", {4, 12, 14}, 31 + band);

  // The tag set into the rule under the word, below the "!".
  put_text_ramp(c, 1, 12, line_of(80), {0, 4, 12, 14, 12, 4, 0}, false);
  put_text(c, 62, 12, " ", 7);
  put_text(c, 69, 12, " ", 7);
  put_tag(c, 63, 12, "mk", 14, 12);
  put_parts_centred(c, 13, {{".tha%file%is%saved%as%", 12}, {"XX-APPLY.KWZ", 15}, {".", 12}});
  const char* const steps[] = {
      ".zip%it%with%new%stuff%made%exclusively%for%kwz.",
      ".upload%tha%zip%to%one%of%our%headquarters%boards.",
      ".contact%a%staff%member%by%leaving%mail.",
  };
  for (int i = 0; i < 3; ++i) {
    const int row = 15 + i;
    put_text(c, 12, row, std::to_string(i + 1), 14);
    put_text(c, 13, row, ".", 12);
    put_text(c, 15, row, steps[i], 7);
  }
  put_parts_centred(c, 19, {{".good%luck%from%tha%", 12}, {"kwz", 14}, {"%crew!", 12}});
  draw_flames(c, 21, 3);
  thin_flame_tips(c, 21, 3);
  fill(c, 1, 24, 80, 2, ' ', 7);
  put_text_ramp(c, 1, 24, line_of(66), {4, 12, 14}, false);
  put_text(c, 67, 24, "»", 14);
  write_screen_source(c, screen_path(root, "appform", "after_save_1"), "appform after-save screen 1");
}

void write_after_save_2(const std::string& root) {
  Canvas c = make_canvas();
  frame(c, 2, 1, 78, 23, Lines::double_both, 5);
  // The word in the chrome of the third title screen, its letters set apart so that each
  // keeps its own outline and its holes stay open.
  const LogoStyle style = chrome_style();
  Font spaced = block_font;
  spaced.gap = 2;
  const Mask logo = word_mask(spaced, "upload", 3, 2);
  draw_logo(c, 1 + (80 - mask_columns(logo)) / 2, 3, logo, style);

  horizontal_line(c, 3, 15, 76, true, 5);
  connect_line(c, 2, 15, 5);
  connect_line(c, 79, 15, 5);
  put_parts_centred(c, 16, {{"application%saved%as%", 7}, {"XX-APPLY.KWZ", 15}});
  const char* const steps[] = {
      "zip%it%together%with%fresh%work%made%exclusively%for%kwz",
      "upload%tha%zip%to%one%of%tha%kwz%headquarters%boards",
      "then%contact%a%staff%member%by%leaving%mail",
  };
  for (int i = 0; i < 3; ++i) {
    put_text(c, 8, 18 + i, "■", 13);
    put_text(c, 10, 18 + i, steps[i], 7);
  }
  put_parts_centred(c, 22, {{"good%luck%!%%", 5}, {"tha%kwz%crew", 13}});
  put_tag(c, 4, 24, "rb", 13, 7);
  put_text_ramp(c, 12, 24, line_of(55), {8, 7, 15}, false);
  put_text(c, 67, 24, "»", 15);
  write_screen_source(c, screen_path(root, "appform", "after_save_2"), "appform after-save screen 2");
}

const bool registered = register_writer("appform", [](const std::string& root) {
  write_title_0(root);
  write_title_1(root);
  write_title_2(root);
  write_exit(root);
  write_after_save_0(root);
  write_after_save_1(root);
  write_after_save_2(root);
});

}  // namespace
