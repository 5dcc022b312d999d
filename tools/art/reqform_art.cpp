// The request form screen: its text fields, the type list and the check boxes with their
// markers, the comment lines, and the art in the room they leave. The screen is one frame: a
// title band on row 1, double rules on rows 2 and 24 whose ends fade into the black, and a
// divider down the middle between the user's answers on the left and the logo above the
// comment lines on the right. The section rules join the divider, so that the sections read
// as the cells of one grid.
#include <string>
#include <utility>
#include <vector>

#include "tools/art/canvas.h"
#include "tools/art/font.h"
#include "tools/art/house_style.h"
#include "tools/art/generators.h"

namespace {

// Red labels with dark grey dots, each word's first letter and the signs in light red.
const HouseColours label_colours = {4, 8, 12, 12};
// The headings in the rules.
const HouseColours heading_colours = {12, 8, 4};
// The small text of the tags, the notes and the key box, a step below the labels.
const HouseColours note_colours = {8, 4, 12};
// The form's own name over the fields: grey, each word's first letter light red.
const HouseColours name_colours = {7, 4, 12, 12};

constexpr int divider = 41;          // the column between the two halves
constexpr int line_colour = 4;       // the divider and its joins with the section rules
constexpr int rule_colour = 8;       // the section rules
const Ramp band = {0, 8, 4, 12};     // row 1, from the ends in toward the title
const Ramp rule_ramp = {8, 4, 12};   // the double rules, from their ends in toward the middle

struct TextField {
  int column, row, width;
  const char* label;
};
constexpr TextField text_fields[] = {
    {18, 4, 18, "your.handle"},       {18, 5, 18, "your.board"},
    {18, 6, 18, "your.boardnumba"},   {18, 7, 18, "your.voicenumba"},
    {20, 20, 17, "preferable.artist"}, {20, 21, 17, "preferable.litman"},
    {20, 22, 17, "preferable.coder"}, {20, 23, 3, "maximum.length"},
};
const char* const type_labels[] = {"an.big.login", "advertizemente", "executable.ansi%bbs-add",
                                   "mainmenu"};
const char* const box_labels[] = {"logo", "drawing", "literature", "ascii"};

// A double rule from column `first` to `last`, its colours rising from the ends to the middle.
void put_double_rule(Canvas& canvas, int row, int first, int last) {
  std::string rule;
  for (int column = first; column <= last; ++column) rule += "═";
  put_text_ramp(canvas, first, row, rule, rule_ramp, true);
}

// A section rule with its heading `indent` cells from its start, from `first` to `last`,
// joined to the divider where it meets it.
// The section rules glow where they leave their heading: light red, then red, then grey.
constexpr int glow[] = {12, 12, 4, 4, 4};

void put_section_rule(Canvas& canvas, int row, int first, int last, const char* heading,
                      int indent = 1) {
  put_rule_heading(canvas, row, first, last, heading, indent, heading_colours);
  connect_line(canvas, divider, row, line_colour);
}

// A section rule on the left half whose line glows from the cell after its heading's
// closing dot.
void put_glowing_rule(Canvas& canvas, int row, const char* heading) {
  put_section_rule(canvas, row, 1, divider - 1, heading);
  int column = 1;
  while (cell_at(canvas, column, row).glyph != glyph::middle_dot || column == 2) ++column;
  for (const int colour : glow) recolour(canvas, ++column, row, 1, colour);
}

void put_marker(Canvas& canvas, int row) { put_text(canvas, 2, row, "% %", 4); }

// The mask stretched unevenly: font column i becomes widths[i] pixels, font row j heights[j].
// The widths put every right edge of a stroke on a cell's edge, where the shadow's half cell
// can start beside it.
Mask stretched(const Mask& mask, const std::vector<int>& widths, const std::vector<int>& heights) {
  if (static_cast<int>(widths.size()) != mask.width || static_cast<int>(heights.size()) != mask.height)
    art_fail("the stretch of a logo does not fit its mask");
  int width = 0, height = 0;
  for (int w : widths) width += w;
  for (int h : heights) height += h;
  Mask out = make_mask(width, height);
  for (int y = 0, oy = 0; y < mask.height; oy += heights[y], ++y)
    for (int x = 0, ox = 0; x < mask.width; ox += widths[x], ++x)
      if (mask.at(x, y))
        for (int j = 0; j < heights[y]; ++j)
          for (int i = 0; i < widths[x]; ++i) out.set(ox + i, oy + j);
  return out;
}

// The mask on a taller box, empty below the letters: the face's ramp runs over the whole box,
// so the letters' feet stop partway along it.
Mask ramp_room(const Mask& mask, int height) {
  Mask out = make_mask(mask.width, height);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) out.set(x, y, mask.at(x, y));
  return out;
}

// A shadow of half cells in dark grey, thrown half a cell right and down of the mask drawn at
// (column, row), in the first `rows` rows of cells, into the cells the face leaves empty:
// beside a stroke it is the left half of a cell, under one the upper half. Where only a
// quarter of a cell would be in shadow, the half is that carries on a run of shadow beside it
// or below it (closing the run's corner); otherwise the cell stays black.
void put_shadow(Canvas& canvas, int column, int row, const Mask& mask, int rows) {
  auto face_in = [&](int cx, int cy) {
    const int x = 2 * cx, y = 2 * cy;
    return mask.at(x, y) || mask.at(x + 1, y) || mask.at(x, y + 1) || mask.at(x + 1, y + 1);
  };
  auto shade = [&](int x, int y) { return !mask.at(x, y) && mask.at(x - 1, y - 1); };
  enum Kind { none, face, left, upper, lower, quarter_left, quarter_right, quarter_below };
  auto kind = [&](int cx, int cy) {
    if (cx < 0 || face_in(cx, cy)) return cx < 0 ? none : face;
    const int x = 2 * cx, y = 2 * cy;
    if (shade(x, y) && shade(x, y + 1)) return left;
    if (shade(x, y) && shade(x + 1, y)) return upper;
    if (shade(x, y + 1) && shade(x + 1, y + 1)) return lower;
    if (shade(x, y)) return quarter_left;
    if (shade(x + 1, y)) return quarter_right;
    if (shade(x, y + 1)) return quarter_below;
    return none;
  };
  for (int cy = 0; cy < rows; ++cy)
    for (int cx = 0; cx <= mask_columns(mask); ++cx) {
      const Kind k = kind(cx, cy);
      if (k == face) continue;
      const bool runs_left = kind(cx - 1, cy) == left || kind(cx - 1, cy) == upper;
      const bool runs_right = kind(cx + 1, cy) == upper;
      const bool runs_down = kind(cx, cy + 1) == left;
      uint8_t glyph = ' ';
      if (k == left || (k == quarter_below && runs_down)) glyph = glyph::left_half;
      else if (k == upper || (k == quarter_left && runs_left) || (k == quarter_right && runs_right))
        glyph = glyph::upper_half;
      else if (k == lower) glyph = glyph::lower_half;
      cell_at(canvas, column + cx, row + cy) = glyph == ' ' ? Cell{} : Cell{glyph, 8, 0};
    }
}

// The letters' feet on the logo's last row of cells, whose upper halves hold the mask's
// pixel row `y`: dark red, the floor of the face's ramp, over the shadow's half row, which
// starts half a cell right of each foot as the shadow beside the strokes does, and runs on
// unbroken under a foot as wide as the w's base.
void put_feet(Canvas& canvas, int column, int row, const Mask& mask, int y) {
  const int cell_row = row + y / 2;
  for (int cx = 0; cx <= mask_columns(mask); ++cx) {
    const int x = 2 * cx;
    Cell& cell = cell_at(canvas, column + cx, cell_row);
    const bool foot = mask.at(x, y) || mask.at(x + 1, y);
    if (foot && mask.at(x - 1, y) && mask.at(x, y))
      cell = Cell{glyph::lower_half, 8, 4};
    else if (foot) cell = Cell{glyph::upper_half, 4, 0};
    else if (mask.at(x - 1, y)) cell = Cell{glyph::left_half, 8, 0};
  }
}

void write_request_form(const std::string& root) {
  Canvas canvas = make_canvas();

  // The title in a band of shades that brightens toward it, the right half the mirror of
  // the left cell for cell about the title's middle (column 40).
  gradient_across(canvas, 1, 1, 30, band);
  for (int column = 1; column <= 30; ++column) cell_at(canvas, 80 - column, 1) = cell_at(canvas, column, 1);
  put_text_ramp(canvas, 32, 1, ".. requestform ..", {8, 7, 15}, true);

  // The frame: two double rules over the band's span (column 80 left blank, as on every
  // rule), their ends a dot on each side, and the divider.
  for (int row : {2, 24}) {
    put_double_rule(canvas, row, 2, 78);
    put_glyph(canvas, 1, row, glyph::middle_dot, 8);
    put_glyph(canvas, 79, row, glyph::middle_dot, 8);
  }
  vertical_line(canvas, divider, 3, 21, false, line_colour);
  connect_line(canvas, divider, 2, cell_at(canvas, divider, 2).fg);
  connect_line(canvas, divider, 24, cell_at(canvas, divider, 24).fg);

  put_house_text_ending(canvas, divider - 2, 3, ".dozizurovezu.v2.", name_colours);
  for (const TextField& f : text_fields)
    put_field(canvas, f.column, f.row, f.width, f.label, label_colours);

  // The logo across the right half above the comment lines, its strokes three columns
  // broad: lit from above, its top edges catching the light, the ramp running on past the
  // letters so that their feet stop at dark red, and a shadow of half cells to the right of
  // and below every stroke. It keeps a row of air under the rule above and a row over the
  // rule below, and two columns from the divider and from the screen's edge.
  LogoStyle style;
  style.face = {14, 12, 4};
  style.highlight = 15;
  style.highlight_reach = 0.2;
  // k, a gap of two columns, w, the same gap, z; the k's ascender a row, the bodies four rows.
  const std::vector<int> widths = {3, 3, 2, 4, 2, 4, 4, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3, 4, 2, 3, 3, 3, 3, 2};
  const std::vector<int> heights = {1, 1, 2, 1, 1, 1, 1, 2};
  Mask letters = padded(stretched(word_mask(block_font, "kwz", 1, 1), widths, heights), 0, 1);
  // The w's middle stem starts a row below the others, on a half row as they do, so that
  // it takes a white cap too; its base is as wide as its stems and as deep as the other
  // letters' feet, closed under the middle stem.
  const int w_left = 22, w_middle = w_left + 10;
  for (int x = w_middle; x < w_middle + 6; ++x) letters.set(x, 5);
  for (int y = 8; y <= 10; ++y)
    for (int x = w_left; x < w_left + 26; ++x) letters.set(x, y);
  // The z: its top bar's right end drops half a row, the diagonal steps down from it to the
  // left a cell per half row, three columns wide, and the foot is a whole row (and the feet's
  // half row) across the letter.
  const int z_left = w_left + 30;
  const int diagonal[][2] = {{6, 16}, {6, 12}, {2, 8}, {0, 16}};  // from, to (pixels in)
  for (int y = 5; y <= 8; ++y)
    for (int x = 0; x < 16; ++x)
      letters.set(z_left + x, y, x >= diagonal[y - 5][0] && x < diagonal[y - 5][1]);
  // The k's arm and leg meet its stem in one full row of the band.
  for (const auto& [x, y] : {std::pair{6, 7}, {7, 7}, {12, 6}, {13, 6}}) letters.set(x, y);
  const Mask logo = ramp_room(letters, 18);
  const int logo_column = 44, logo_row = 4;
  draw_logo(canvas, logo_column, logo_row, logo, style);
  // The middle stem's white cap, like the others' (its top lies below the reach of the lit
  // edges).
  for (int x = w_middle; x < w_middle + 6; x += 2)
    touch_up(canvas, logo_column + x / 2, logo_row + 2, U'▄', Cell{glyph::lower_half, 15, 0});
  put_shadow(canvas, logo_column, logo_row, letters, 5);
  // Under the z's top bar the shadow is one straight half row from the diagonal to the
  // corner, and under the k's arm it ends with the arm, so no shadow hangs in the air. The
  // z's diagonal steps down in half cells of light red, its middle cell in the band the k and
  // the w have on that row.
  const Cell under = {glyph::upper_half, 8, 0};
  touch_up(canvas, logo_column + 32, logo_row + 3, U'▌', under);
  // The undersides of the k's arm and the z's top bar, which overhang black, face down as the
  // feet do: a half row of the ramp's floor, with the shadow's half row under it, which ends
  // with the stroke above it. (The z's drop stays light red to
  // its foot, or the z would read as a column under a bar.)
  const int underside_row = logo_row + 2;
  const int undersides[][2] = {{7, 8}, {26, 28}};  // first and last cell, from the logo's left
  for (const auto& [first, last] : undersides) {
    for (int c = logo_column + first; c <= logo_column + last; ++c)
      touch_up(canvas, c, underside_row, U'▀', Cell{glyph::upper_half, 12, 4});
    for (int c = logo_column + first + 1; c <= logo_column + last + 1; ++c) {
      Cell& cell = cell_at(canvas, c, underside_row + 1);
      if (cell.glyph == ' ') cell = under;
    }
  }
  put_feet(canvas, logo_column, logo_row, letters, 10);
  put_glowing_rule(canvas, 8, ".anzi.sort.");
  for (int i = 0; i < 4; ++i) {
    put_marker(canvas, 9 + i);
    put_house_text(canvas, 6, 9 + i, type_labels[i], label_colours);
  }
  put_marker(canvas, 13);
  put_field_frame(canvas, 6, 13, 18);
  put_house_text_ending(canvas, divider - 2, 9, "pick.one", note_colours);
  put_text(canvas, 29, 13, "◄─", rule_colour);
  put_house_text_ending(canvas, divider - 2, 13, ".your.own", note_colours);

  put_glowing_rule(canvas, 14, ".material.");
  for (int i = 0; i < 4; ++i) {
    put_marker(canvas, 15 + i);
    put_house_text(canvas, 6, 15 + i, box_labels[i], label_colours);
  }
  // How the two pages are worked, in the cell of the grid beside the check boxes.
  put_glowing_rule(canvas, 19, ".artizts.");
  vertical_line(canvas, 18, 15, 4, false, rule_colour);
  connect_line(canvas, 18, 14, line_colour);
  connect_line(canvas, 18, 19, line_colour);
  put_house_text(canvas, 20, 15, "arrowz$move.marker", note_colours);
  put_house_text(canvas, 20, 16, "space$tickz.a.box", note_colours);
  put_house_text(canvas, 20, 17, "enter%tab$go.on", note_colours);
  put_house_text(canvas, 20, 18, "shift-tab$go.back", note_colours);

  // The artist's tag in the rule's end below the logo, set in the rule as on the application
  // form: "·─gv!kwz─·", the initials white so that the group's name in light red stands apart
  // from the heading's. The heading, its words between dots as the other headings', starts
  // right after the divider's join, which stands for the rule's lead-in, and the rule glows
  // for a cell between its closing dot and the tag.
  put_section_rule(canvas, 11, divider + 1, 79, "info.that.must.be.on.anzi", 0);
  const int heading_end =
      put_house_text(canvas, divider + 1, 11, ".info.that.must.be.on.anzi.", heading_colours);
  put_glyph(canvas, divider, 11, cp437(U'├'), line_colour);
  put_glyph(canvas, heading_end, 11, cp437(U'─'), 12);
  put_glyph(canvas, 70, 11, glyph::middle_dot, 4);
  put_glyph(canvas, 71, 11, cp437(U'─'), 8);
  put_artist_tag(canvas, 72, 11, "gv", 15, 12);
  put_glyph(canvas, 79, 11, glyph::middle_dot, 4);
  for (int row = 12; row <= 23; ++row) put_field_frame(canvas, 42, row, 34);

  put_help_line(canvas, 18, 25, label_colours, 15);
  write_screen_source(canvas, screen_path(root, "reqform", "request_form"),
                      "The request form screen.");
}

const bool registered = register_writer("request_form", write_request_form);

}  // namespace
