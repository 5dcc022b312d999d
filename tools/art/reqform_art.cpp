// The request form screen: its text fields, the type list and the check boxes with their
// markers, the comment lines, and the art in the room they leave. The screen is one frame: a
// title band on row 1, double rules on rows 2 and 24 whose ends fade into the black, and a
// divider down the middle between the user's answers on the left and the logo above the
// comment lines on the right. The section rules join the divider, so that the sections read
// as the cells of one grid.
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

// A section rule with its heading, from `first` to `last`, joined to the divider where it
// meets it.
void put_section_rule(Canvas& canvas, int row, int first, int last, const char* heading) {
  put_rule_heading(canvas, row, first, last, heading, 1, heading_colours);
  connect_line(canvas, divider, row, line_colour);
}

void put_marker(Canvas& canvas, int row) { put_text(canvas, 2, row, "% %", 4); }

// The mask without its pixel row y: a logo a pixel lower, its letters' shapes kept.
Mask without_row(const Mask& mask, int y) {
  Mask out = make_mask(mask.width, mask.height - 1);
  for (int row = 0; row < out.height; ++row)
    for (int x = 0; x < mask.width; ++x) out.set(x, row, mask.at(x, row < y ? row : row + 1));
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

  put_house_text_ending(canvas, divider - 2, 3, ".dozizurovezu.v2.", note_colours);
  for (const TextField& f : text_fields)
    put_field(canvas, f.column, f.row, f.width, f.label, label_colours);

  // The logo across the right half above the comment lines, in strokes as broad as the
  // title screens' (three columns): lit from above, its top edges catching the light,
  // standing on a dark grey extrusion of half cells. The k's ascender is a row short, the
  // letters' bodies lose their fifth row (the k's and w's repeat the row above it, the z's
  // diagonal gets a step shorter) and the half of the row above, so that the logo keeps a
  // row of air under the rule above and half a row over the rule below; the ramp runs on
  // past the letters, so their feet stop at a red that reads on black.
  LogoStyle style;
  style.face = {14, 12, 4};
  style.highlight = 15;
  style.highlight_reach = 0.2;
  style.depth = 1;
  style.depth_ramp = {8};
  const Mask body = cropped_top(word_mask(block_font, "kwz", 3, 2), 2);
  const Mask letters = without_row(without_row(without_row(body, 10), 10), 8);
  const Mask logo = ramp_room(padded(letters, 0, 1), 18);
  const int logo_column = 61 - mask_columns(logo) / 2, logo_row = 4;
  draw_logo(canvas, logo_column, logo_row, logo, style);
  // The extrusion in half cells only: a whole cell of it becomes the half next to the face.
  for (int row = logo_row; row <= logo_row + mask_rows(logo); ++row)
    for (int column = logo_column; column <= 79; ++column) {
      Cell& cell = cell_at(canvas, column, row);
      if (cell.glyph == glyph::full_block && cell.fg == 8) {
        const bool face_left = cell_at(canvas, column - 1, row).fg != 8 && cell_at(canvas, column - 1, row).glyph != ' ';
        cell = Cell{face_left ? glyph::left_half : glyph::upper_half, 8, 0};
      }
    }
  // The w's middle stem starts lower than the other stems; it gets their white cap too.
  for (int column = 60; column <= 61; ++column)
    touch_up(canvas, column, 7, U'▄', Cell{glyph::lower_half, 15, 0});
  // The w's base is solid under its middle stem, with its shadow under it; no shadow falls
  // on the left of its left stem, against the light.
  const Cell base = {glyph::medium_shade, 12, 4}, shadow = {glyph::upper_half, 8, 0};
  touch_up(canvas, 59, 9, U'▌', base);
  touch_up(canvas, 60, 9, U'▀', base);
  touch_up(canvas, 61, 9, U'▀', base);
  touch_up(canvas, 62, 9, U'▐', base);
  for (int column = 60; column <= 62; ++column) touch_up(canvas, column, 10, U' ', shadow);
  touch_up(canvas, 54, 9, U'▀', Cell{});
  // The shadow's corners under the k's stem and at the z's right.
  touch_up(canvas, 46, 10, U' ', shadow);
  touch_up(canvas, 79, 9, U' ', Cell{glyph::left_half, 8, 0});
  touch_up(canvas, 79, 10, U' ', shadow);
  // The z's diagonal in the same bands of shade as the stems on its rows.
  touch_up(canvas, 77, 7, U'█', Cell{glyph::dark_shade, 12, 4});
  touch_up(canvas, 74, 8, U'█', base);
  // The letters stand on a row of dark red, the floor of the ramp.
  for (int column = logo_column; column <= 79; ++column) {
    Cell& cell = cell_at(canvas, column, 9);
    if (cell.glyph == base.glyph && cell.fg == base.fg && cell.bg == base.bg) cell = Cell{glyph::full_block, 4, 0};
  }
  put_section_rule(canvas, 8, 1, divider - 1, "anzi.sort.");
  for (int i = 0; i < 4; ++i) {
    put_marker(canvas, 9 + i);
    put_house_text(canvas, 6, 9 + i, type_labels[i], label_colours);
  }
  put_marker(canvas, 13);
  put_field_frame(canvas, 6, 13, 18);
  put_house_text_ending(canvas, divider - 2, 9, "pick.one", note_colours);
  put_text(canvas, 29, 13, "◄─", rule_colour);
  put_house_text_ending(canvas, divider - 2, 13, ".your.own", note_colours);

  put_section_rule(canvas, 14, 1, divider - 1, "material.");
  for (int i = 0; i < 4; ++i) {
    put_marker(canvas, 15 + i);
    put_house_text(canvas, 6, 15 + i, box_labels[i], label_colours);
  }
  // How the two pages are worked, in the cell of the grid beside the check boxes.
  put_section_rule(canvas, 19, 1, divider - 1, "artizts.");
  vertical_line(canvas, 18, 15, 4, false, rule_colour);
  connect_line(canvas, 18, 14, rule_colour);
  connect_line(canvas, 18, 19, rule_colour);
  put_house_text(canvas, 20, 15, "arrowz$move.marker", note_colours);
  put_house_text(canvas, 20, 16, "space$tickz.a.box", note_colours);
  put_house_text(canvas, 20, 17, "enter%tab$go.on", note_colours);
  put_house_text(canvas, 20, 18, "shift-tab$go.back", note_colours);

  // The artist's tag in the rule's end below the logo, after the heading's closing dot:
  // "·gv!kwz─·".
  put_section_rule(canvas, 11, divider + 1, 79, "info.that.must.be.on.anzi");
  put_artist_tag(canvas, 72, 11, "gv", 7, 12);
  put_glyph(canvas, 79, 11, glyph::middle_dot, 4);
  for (int row = 12; row <= 23; ++row) put_field_frame(canvas, 42, row, 34);

  put_help_line(canvas, 18, 25, label_colours, 15);
  write_screen_source(canvas, screen_path(root, "reqform", "request_form"),
                      "The request form screen.");
}

const bool registered = register_writer("request_form", write_request_form);

}  // namespace
