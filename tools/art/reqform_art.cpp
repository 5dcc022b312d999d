// The request form screen: its text fields, the type list and the check boxes with their
// markers, the comment lines, and the art in the room they leave. The screen is one frame: a
// title band on row 1, double rules on rows 2 and 24 whose ends fade into the black, and a
// divider down the middle between the user's answers on the left and the logo above the
// comment lines on the right. The section rules join the divider, so that the sections read
// as the cells of one grid.
#include <iterator>
#include <string>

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
  glow_from(canvas, row, column + 1);
}

void put_marker(Canvas& canvas, int row) { put_text(canvas, 2, row, "% %", 4); }

// The fill of the logo's letters row by row, lit from above: yellow under the white caps, a
// dark shade of yellow over dark red, then shades of the light red over dark red. Whole cells
// of face take their row's cell; the half cells along the letters' edges keep the colour the
// renderer gave them, and so do the feet: a half row of light red over the dark red outline.
struct FaceRow {
  int row;
  Cell cell;
};
constexpr FaceRow face_rows[] = {
    {4, {glyph::full_block, 14, 0}},   {5, {glyph::full_block, 14, 0}},
    {6, {glyph::full_block, 14, 0}},   {7, {glyph::dark_shade, 14, 4}},
    {8, {glyph::dark_shade, 12, 4}},
};

void shade_face_rows(Canvas& canvas, int column, int width) {
  for (const FaceRow& f : face_rows)
    for (int c = column; c < column + width; ++c) {
      Cell& cell = cell_at(canvas, c, f.row);
      if (cell.glyph == glyph::full_block && (cell.fg == 14 || cell.fg == 12)) cell = f.cell;
    }
}

// The logo's letters, a cell to a character ('#' set), drawn for the panel's seven rows: the
// k's ascender a row above the bodies, the bodies four rows deep, strokes two columns wide;
// the w's middle stem starts a row below its outer ones, and the z's diagonal steps two
// columns a row. The k's open side and the w's right stem stand three columns from the next
// letter, so the shadow falling into each gap leaves the same strip of black beside it.
const char* const logo_letters[] = {
    "##...............................",
    "##........##........##...########",
    "##........##...##...##......####.",
    "##........##...##...##...####....",
    "##.........####..####....########",
};
// The k's arm and leg, finer than a cell: the first and last pixel set on each of the
// bodies' eight pixel rows, meeting the stem in a point as wide as the strokes.
constexpr int k_arm[][2] = {{10, 13}, {8, 11}, {6, 9}, {4, 7}, {4, 7}, {6, 9}, {8, 11}, {10, 13}};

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

  // The logo across the right half above the comment lines, in the build of the application
  // form's: white top edges, yellow shaded down into red, a dark red outline and a grey
  // shadow of the outlined letters two half cells right and half a row down. It keeps half a
  // row of air under the rule above and over the rule below, and two columns from the
  // divider and from the screen's edge.
  LogoStyle style = small_logo_style({14, 12}, 4);
  style.shadow_glyph = glyph::full_block;
  style.shadow_of_outline = true;
  style.shadow_dx = 2;
  style.shadow_dy = 1;
  // Half a row down, so that the white caps sit in the lower halves of the cells under the
  // outline.
  Mask letters =
      drawn_mask(logo_letters, static_cast<int>(std::size(logo_letters)), "the logo's letters");
  for (int y = 0; y < static_cast<int>(std::size(k_arm)); ++y)
    for (int x = k_arm[y][0]; x <= k_arm[y][1]; ++x) letters.set(x, 2 + y);
  const Mask logo = padded(letters, 0, 1);
  const int logo_column = 44, logo_row = 4;
  draw_logo(canvas, logo_column, logo_row, logo, style);
  shade_face_rows(canvas, logo_column, mask_columns(logo));
  // The w's middle stem starts a row lower than its outer stems, below the reach of the lit
  // edges; it gets their white cap too.
  for (int column = logo_column + 15; column <= logo_column + 16; ++column)
    touch_up(canvas, column, logo_row + 2, U'▄', Cell{glyph::lower_half, 15, 4});
  // The k's arm keeps its yellow where it leaves the stem, and the shadow beside the k's leg
  // steps down with it, with no gap where the leg leaves the arm's shadow.
  touch_up(canvas, logo_column + 3, logo_row + 2, U'▄', Cell{glyph::lower_half, 14, 4});
  touch_up(canvas, logo_column + 7, logo_row + 4, U' ', Cell{glyph::lower_half, 8, 0});
  // The z's diagonal in three steps of three or four columns from the top bar's right end
  // to the foot's left end, each on its row's band, with red counters on either side; its
  // right edge keeps one shadow width on every row.
  const Cell yellow{glyph::full_block, 14, 0}, yellow_edge{glyph::upper_half, 14, 4},
      yellow_shade{glyph::dark_shade, 14, 4}, red{glyph::full_block, 4, 0},
      red_over_light{glyph::lower_half, 12, 4};
  touch_up(canvas, logo_column + 28, logo_row + 2, U'█', yellow_edge);
  touch_up(canvas, logo_column + 32, logo_row + 2, U'▀', yellow);
  for (int column = logo_column + 25; column <= logo_column + 26; ++column)
    touch_up(canvas, column, logo_row + 3, U'▄', red);
  touch_up(canvas, logo_column + 27, logo_row + 3, U'▄', yellow_shade);
  touch_up(canvas, logo_column + 29, logo_row + 3, U'▀', yellow_shade);
  for (int column = logo_column + 30; column <= logo_column + 31; ++column)
    touch_up(canvas, column, logo_row + 3, U'▀', red);
  touch_up(canvas, logo_column + 32, logo_row + 3, U'▐', red);
  touch_up(canvas, logo_column + 33, logo_row + 3, U'█', Cell{glyph::right_half, 8, 4});
  touch_up(canvas, logo_column + 34, logo_row + 3, U' ', Cell{glyph::left_half, 8, 0});
  touch_up(canvas, logo_column + 28, logo_row + 4, U'▓', red_over_light);
  touch_up(canvas, logo_column + 33, logo_row + 4, U'▌', Cell{glyph::right_half, 8, 4});
  cell_at(canvas, logo_column + 34, logo_row + 4) = Cell{glyph::left_half, 8, 0};
  // The z's counters open to black, each behind a half-cell outline: the upper-left one
  // under the top bar and over the foot, the lower-right one under the top bar's shadow.
  const Cell black{' ', 7, 0}, shadow_top{glyph::upper_half, 8, 0};
  cell_at(canvas, logo_column + 24, logo_row + 3) = black;
  cell_at(canvas, logo_column + 25, logo_row + 3) = Cell{glyph::lower_half, 4, 0};
  for (int column = logo_column + 31; column <= logo_column + 32; ++column)
    cell_at(canvas, column, logo_row + 3) = Cell{glyph::upper_half, 4, 0};
  for (int column = logo_column + 33; column <= logo_column + 34; ++column)
    cell_at(canvas, column, logo_row + 3) = shadow_top;
  for (int column = logo_column + 25; column <= logo_column + 27; ++column)
    cell_at(canvas, column, logo_row + 4) = Cell{glyph::full_block, 12, 0};
  // Row 8 is solid half blocks in every letter, so that row 7 is the only dithered band.
  for (int column : {0, 1, 4, 11, 20})
    cell_at(canvas, logo_column + column, logo_row + 4) = Cell{glyph::upper_half, 12, 4};
  // The bottom shadows reach the right-hand shadow's column at their lower-right corners.
  for (int offset : {3, 8, 16, 22, 34})
    touch_up(canvas, logo_column + offset, logo_row + 6, U' ', Cell{glyph::upper_half, 8, 0});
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
  vertical_line(canvas, 18, 15, 4, false, line_colour);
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
