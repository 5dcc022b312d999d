// The request form screen: its text fields, the type list and the check boxes with their
// markers, the comment lines, and the art in the room they leave. The title row and the two
// rules are those of the closing scroll, so that the scroll starts from what the form shows.
#include <string>

#include "tools/art/canvas.h"
#include "tools/art/font.h"
#include "tools/art/house_style.h"
#include "tools/art/generators.h"

namespace {

// Red labels with dark grey dots and light red signs.
const HouseColours label_colours = {4, 8, 12};

const char* const top_rule =
    " ─·-──░-·──·-─·─-───--─·─-─·-───·─-─·─·─-─---·───-───·─·────--─·──---─·─░─-·─-─ ";
const char* const bottom_rule =
    "▄─·-─░─-·──·-─·▄▓───--─·─-─·-───·─-─·─░─-─---·───-───·─·────--─·──---─·─-─-·─-─ ";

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

// A short rule with a heading, setting off a group of the form.
void put_heading(Canvas& canvas, int row, int first, int last, const char* heading) {
  put_rule_heading(canvas, row, first, last, heading, 1, {12, 8, 4});
}

void put_marker(Canvas& canvas, int row) { put_text(canvas, 2, row, "% %", 4); }

void write_request_form(const std::string& root) {
  Canvas canvas = make_canvas();

  // The title row in the closing scroll's colours: art in red, dots in light grey.
  put_text(canvas, 1, 1, "              ▀▓▀              ", 4);
  put_text(canvas, 32, 1, ".. ", 7);
  put_text(canvas, 35, 1, "requestform ", 4);
  put_text(canvas, 47, 1, ".. ", 7);
  put_text(canvas, 50, 1, " ░   ▀■                        ", 4);
  // The scroll's rule leaves its end cells blank; on the form the separator spans the row.
  put_text(canvas, 1, 2, top_rule, 4);
  put_glyph(canvas, 1, 2, cp437(U'─'), 4);
  put_glyph(canvas, 80, 2, cp437(U'─'), 4);

  for (const TextField& f : text_fields)
    put_field(canvas, f.column, f.row, f.width, f.label, label_colours);

  // The logo and the program's tag in the room right of the user's fields.
  LogoStyle style;
  style.face = {15, 7, 8};
  style.edge_shift = 0.3;
  style.shadow = 4;
  style.shadow_glyph = glyph::light_shade;
  draw_logo(canvas, 50, 3, word_mask(block_font, "kwz", 2, 2), style);
  put_house_text(canvas, 29, 3, ".dozizurovezu.v2.", {7, 8, 12});

  put_heading(canvas, 8, 1, 30, "anzi.sort.");
  for (int i = 0; i < 4; ++i) {
    put_marker(canvas, 9 + i);
    put_house_text(canvas, 6, 9 + i, type_labels[i], label_colours);
  }
  put_marker(canvas, 13);
  put_field_frame(canvas, 6, 13, 18);

  put_heading(canvas, 14, 1, 16, "material.");
  for (int i = 0; i < 4; ++i) {
    put_marker(canvas, 15 + i);
    put_house_text(canvas, 6, 15 + i, box_labels[i], label_colours);
  }
  // How the two pages are worked, in a small box beside the check boxes.
  frame(canvas, 19, 14, 21, 5, Lines::single, 8);
  put_house_text(canvas, 21, 15, "arrowz$move.marker", {7, 8, 12});
  put_house_text(canvas, 21, 16, "space$tickz.a.box", {7, 8, 12});
  put_house_text(canvas, 21, 17, "enter$to.go.on", {7, 8, 12});

  put_heading(canvas, 19, 1, 39, "artizts.");

  put_heading(canvas, 11, 42, 79, "info.that.must.be.on.anzi");
  for (int row = 12; row <= 23; ++row) put_field_frame(canvas, 42, row, 34);

  put_text(canvas, 1, 24, bottom_rule, 4);
  put_help_line(canvas, 18, 25, label_colours, 12);
  write_screen_source(canvas, screen_path(root, "reqform", "request_form"),
                      "The request form screen.");
}

const bool registered = register_writer("request_form", write_request_form);

}  // namespace
