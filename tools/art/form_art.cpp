// The application form screen: the 23 fields of the form with their labels and empty frames
// where the form's field table puts them, the title and help rows, and the art in the room
// that the fields leave (a logo at the right of the personal data, line bands above, between
// and below the two groups of fields).
#include <algorithm>
#include <iterator>
#include <string>

#include "tools/art/canvas.h"
#include "tools/art/font.h"
#include "tools/art/house_style.h"
#include "tools/art/generators.h"

namespace {

struct FormField {
  int column, row, width;
  const char* label;
  int gap;  // blank cells between label and frame
};

// In the order of the form's states.
constexpr FormField fields[] = {
    {24, 5, 21, "your.handle$", 1},
    {24, 6, 2, "abbreviation$", 1},
    {24, 7, 21, "real.name$", 1},
    {24, 8, 21, "addrezz$", 1},
    {24, 9, 21, "zippy.and.staty$", 1},
    {24, 10, 21, "country$", 1},
    {24, 11, 21, "your.phonenumber$", 1},
    {10, 12, 2, "your.age", 0},
    {43, 12, 1, "your.sex.!m%f!", 1},
    {17, 15, 1, "anzi.artizt$", 1},
    {17, 16, 1, "coder$", 1},
    {17, 17, 1, "lit.writer$", 1},
    {17, 18, 1, "vga.artist$", 1},
    {17, 19, 1, "diztroside$", 1},
    {17, 20, 1, "headquarter$", 1},
    {50, 14, 5, "modemspeed$", 1},
    // Its label fills the room between the modem speed's frame and its own; the blank goes
    // after the modem speed's frame.
    {75, 14, 2, "yearz.of.bbsing", 0},
    {68, 15, 1, "do.you.have.a.board$!y%n!", 1},
    {45, 16, 32, "name.of.your.board$", 1},
    {45, 17, 32, "numba.of.your.board", 1},
    {45, 18, 32, "board.reference.%1%", 1},
    {45, 19, 32, "board.reference.%2%", 1},
    {45, 20, 32, "board.reference.%3%", 1},
};

// Light grey letters, the dots between words dark grey and the signs in dark red, so that the
// red dotted frames the field editor needs stay the brightest red on the rows.
const HouseColours label_colours = {7, 8, 4};

// A rule across the row with a small heading in it, as the sections of the form are set off.
void put_rule(Canvas& canvas, int row, int first, int last, const char* heading) {
  put_rule_heading(canvas, row, first, last, heading, 3, {12, 4, 14});
}

// A band of shades that runs from black in from both ends toward a red middle.
void put_band(Canvas& canvas, int row, const Ramp& ramp) {
  gradient_across(canvas, 1, row, 40, ramp);
  Ramp back(ramp.rbegin(), ramp.rend());
  gradient_across(canvas, 41, row, 40, back);
}

// The fill of the logo's letters row by row, lit from above: yellow under the white caps, a
// dark shade of yellow over dark red, about halfway in brightness between the yellow and the
// light red under it, then shades of the light red over dark red.
// Whole cells of face take their row's cell; the half cells along the letters' edges keep the
// colour the renderer gave them, and so do the feet: a half row of light red over the dark red
// outline, a bottom edge as heavy as the white caps on top.
struct FaceRow {
  int row;
  Cell cell;
};
constexpr FaceRow face_rows[] = {
    {5, {glyph::full_block, 14, 0}},   {6, {glyph::full_block, 14, 0}},
    {7, {glyph::dark_shade, 14, 4}}, {8, {glyph::full_block, 12, 0}},
    {9, {glyph::dark_shade, 12, 4}},   {10, {glyph::medium_shade, 12, 4}},
};
bool light_red_half(const Cell& cell) {
  return (cell.glyph == glyph::upper_half || cell.glyph == glyph::lower_half) && cell.fg == 12;
}

void shade_face_rows(Canvas& canvas, int column, int width) {
  for (const FaceRow& f : face_rows)
    for (int c = column; c < column + width; ++c) {
      Cell& cell = cell_at(canvas, c, f.row);
      if (cell.glyph != glyph::full_block || (cell.fg != 14 && cell.fg != 12)) continue;
      // On the half-shaded row, a cell between two half cells of light red, where the w's
      // stems turn into its base, stays light red: shaded, it would show as a dark stripe
      // down the middle of the turn.
      if (f.cell.glyph == glyph::medium_shade && f.cell.fg == 12 &&
          light_red_half(cell_at(canvas, c - 1, f.row)) &&
          light_red_half(cell_at(canvas, c + 1, f.row)))
        continue;
      cell = f.cell;
    }
}

// The logo's letters, a cell to a character ('#' set): the group's k and w in strokes two
// columns wide, the k's ascender a row short, and a z a column narrower with a diagonal
// stepping a column a row. The w's straight right stem stands three columns from the z and
// the k's open right side two from the w, so that the shadow falling into each gap leaves
// black beside the next letter.
const char* const logo_letters[] = {
    "##........................",
    "##..##..##......##...#####",
    "##.##...##......##......##",
    "####....##..##..##.....##.",
    "##.##...##..##..##....##..",
    "##..##..##..##..##...##...",
    "##..##...###..###....#####",
};

void write_form(const std::string& root) {
  Canvas canvas = make_canvas();

  put_band(canvas, 1, {0, 4, 12});
  // The title's rule glows like the band above it: grey at its ends, red, then light red at
  // the title, the right arm the mirror of the left about the screen's middle.
  for (int column = 2; column <= 79; ++column) {
    const int from_end = std::min(column, 81 - column) - 2;
    const int colour = from_end < 9 ? 8 : from_end < 18 ? 4 : 12;
    put_glyph(canvas, column, 2, cp437(U'═'), colour);
  }
  put_glyph(canvas, 28, 2, cp437(U'╡'), 12);
  put_glyph(canvas, 52, 2, cp437(U'╞'), 12);
  fill(canvas, 29, 2, 23, 1, ' ', 7);
  put_text_ramp(canvas, 30, 2, ".. applicationform ..", {8, 7, 15}, true);

  // The three rules end alike: a dot after the line.
  put_rule(canvas, 4, 1, 47, ".personal.data.");
  put_glyph(canvas, 47, 4, glyph::middle_dot, 4);
  glow_from(canvas, 4, 23);
  glow_to(canvas, 4, 46);

  // The logo beside the personal data in the fire logo's build: white top edges, yellow
  // shaded down into red, a dark red outline round letters set a little apart and a grey
  // shadow a cell to the right and half a row down. The k's ascender is a row short, so the
  // logo keeps a row of air to the rule above it, and two columns to the fields at its left.
  LogoStyle style = small_logo_style({14, 12}, 4);
  style.shadow_glyph = glyph::full_block;
  style.shadow_of_outline = true;
  style.shadow_dx = 2;
  style.shadow_dy = 1;
  // Half a row down, so that the white caps sit in the lower halves of the cells under the
  // outline.
  const Mask logo = padded(
      drawn_mask(logo_letters, static_cast<int>(std::size(logo_letters)), "the logo's letters"), 0,
      1);
  const int logo_column = 52, logo_row = 4;
  draw_logo(canvas, logo_column, logo_row, logo, style);
  shade_face_rows(canvas, logo_column, mask_columns(logo));
  // The w's middle stem starts lower than the other stems; it gets their white cap and their
  // step into the red under it too.
  for (int column = 64; column <= 65; ++column) {
    touch_up(canvas, column, 7, U'▄', Cell{glyph::lower_half, 15, 4});
    touch_up(canvas, column, 8, U'█', Cell{glyph::dark_shade, 14, 4});
  }
  // The z's top bar throws no shadow into the crook under it, where half a cell of it would
  // be a stray sliver beside the diagonal's outline.
  touch_up(canvas, 74, 7, U'▌', Cell{glyph::right_half, 4, 0});

  put_rule(canvas, 13, 1, 79, ".your.skillz%your.board.");
  // The artist's tag in the rule's end, as on the request form: "·─gv!kwz─·".
  put_glyph(canvas, 70, 13, glyph::middle_dot, 4);
  put_artist_tag(canvas, 72, 13, "gv", 15, 12);
  put_glyph(canvas, 79, 13, glyph::middle_dot, 4);
  glow_from(canvas, 13, 32);
  glow_to(canvas, 13, 69);
  for (const FormField& f : fields)
    put_field(canvas, f.column, f.row, f.width, f.label, label_colours, f.gap);
  put_house_text(canvas, 3, 14, "what.do.you.wanna.become$ !x%o!", label_colours);

  put_rule(canvas, 21, 1, 79, ".that.iz.all.");
  put_glyph(canvas, 79, 21, glyph::middle_dot, 4);
  glow_from(canvas, 21, 21);
  glow_to(canvas, 21, 78);
  // The fields hang from a line down the left edge that joins the three rules, each of its
  // two sections lit at the top and fading into the rules' grey below.
  vertical_line(canvas, 1, 5, 16, false, 8);
  put_glyph(canvas, 1, 4, cp437(U'┌'), 8);
  connect_line(canvas, 1, 13, 8);
  put_glyph(canvas, 1, 21, cp437(U'└'), 8);
  const Ramp edge = {15, 14, 12, 4, 8};
  for (int row = 4; row <= 21; ++row) {
    const int top = row < 13 ? 4 : 13;
    recolour(canvas, 1, row, 1, ramp_at(edge, (row - top) / 8.0).main_colour);
  }
  // The lit corners' light runs a little way along the rules too; the bottom corner is unlit.
  for (const int row : {4, 13}) {
    recolour(canvas, 2, row, 1, 12);
    recolour(canvas, 3, row, 1, 4);
  }
  put_help_line(canvas, 19, 23, label_colours, 15);
  put_band(canvas, 25, {0, 4, 12});
  write_screen_source(canvas, screen_path(root, "appform", "form"),
                      "The application form screen.");
}

const bool registered = register_writer("form", write_form);

}  // namespace
