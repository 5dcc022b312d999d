// House-style text, frame titles and field frames. Colouring goes by the kind of each
// character, so a label reads the same wherever it stands and on both programs' screens.
#include "tools/art/house_style.h"

#include <cctype>
#include <iterator>
#include <string>

// Draws small text, titles, rules and field frames cell by cell onto a canvas that the caller
// owns; nothing is kept between calls. Most of the helpers place their text through
// put_house_text, which moves one column per character and returns the column after the last, so
// callers can chain what follows. Frames and rules have to be on the canvas before they are lit,
// titled or made to glow, since those steps work on the cells already there.
int put_house_text(Canvas& canvas, int column, int row, std::string_view text,
                   const HouseColours& colours) {
  bool in_word = false;
  for (const uint8_t code : cp437_text(text)) {
    int fg = colours.signs;
    if (code == '.' || code == ':') fg = colours.dots;
    else if (std::isalnum(code))
      fg = !in_word && colours.initials >= 0 ? colours.initials : colours.letters;
    // Updated only after the colour is chosen, so a word's first character still sees false; a
    // dot, sign or space ends the word.
    in_word = std::isalnum(code) != 0;
    // A space draws nothing but still takes a column, so whatever the canvas held there shows
    // through.
    if (code != ' ') put_glyph(canvas, column, row, code, fg);
    ++column;
  }
  return column;
}

void put_house_text_ending(Canvas& canvas, int last, int row, std::string_view text,
                           const HouseColours& colours) {
  // Both ends count: five characters ending at column 39 start at 35.
  put_house_text(canvas, last - text_length(text) + 1, row, text, colours);
}

// The edge must already be drawn, because its glyph at the start column decides between single and
// double marks before it is overwritten. The title takes its length plus four cells.
int put_frame_title(Canvas& canvas, int column, int row, std::string_view title, int line_fg,
                    const HouseColours& colours) {
  // The marks join the edge they sit in, single or double.
  const bool double_edge = cell_at(canvas, column, row).glyph == cp437(U'═');
  put_glyph(canvas, column, row, cp437(double_edge ? U'╡' : U'┤'), line_fg);
  put_glyph(canvas, column + 1, row, ' ', 7);
  const int after = put_house_text(canvas, column + 2, row, title, colours);
  put_glyph(canvas, after, row, ' ', 7);
  put_glyph(canvas, after + 1, row, cp437(double_edge ? U'╞' : U'├'), line_fg);
  return after + 2;
}

void light_frame(Canvas& canvas, int column, int row, int width, int height, int corner,
                 int near_corner, int dark) {
  const int right = column + width - 1, bottom = row + height - 1;
  // Starting below the top edge leaves the top right corner in the line's colour, as the bottom
  // edge leaves the bottom left one.
  for (int r = row + 1; r <= bottom; ++r) recolour(canvas, right, r, 1, dark);
  recolour(canvas, column + 1, bottom, width - 1, dark);
  recolour(canvas, column, row, 1, corner);
  recolour(canvas, column + 1, row, 2, near_corner);
  recolour(canvas, column, row + 1, 1, near_corner);
  // The shadow needs a free column right of the frame and a free row below it.
  for (int r = row + 1; r <= bottom + 1; ++r) put_glyph(canvas, right + 1, r, glyph::light_shade, 8);
  for (int c = column + 1; c <= right; ++c) put_glyph(canvas, c, bottom + 1, glyph::light_shade, 8);
}

void put_rule_heading(Canvas& canvas, int row, int first, int last, std::string_view heading,
                      int indent, const HouseColours& colours) {
  for (int column = first; column <= last; ++column)
    put_glyph(canvas, column, row, cp437(U'─'), 8);
  put_glyph(canvas, first + indent, row, glyph::middle_dot, 4);
  // The skipped cell keeps its rule glyph between dot and heading: with first 1 and indent 1, the
  // dot is at 2 and the heading starts at 4.
  const int after = put_house_text(canvas, first + indent + 2, row, heading, colours);
  put_glyph(canvas, after + 1, row, glyph::middle_dot, 4);
}

void put_help_line(Canvas& canvas, int column, int row, const HouseColours& colours, int key_fg) {
  put_house_text(canvas, column, row, ".prezz$ESC$to.abort.or$F1o$to.save.thiz.form.", colours);
  // The offsets count characters in the text above, so they must change with its wording.
  recolour(canvas, column + 7, row, 3, key_fg);   // ESC
  recolour(canvas, column + 23, row, 3, key_fg);  // F1o
}

void put_field_frame(Canvas& canvas, int column, int row, int width) {
  // The width must not be negative, as the cast would turn it into a huge length.
  const std::string text = ".:" + std::string(static_cast<size_t>(width), '.') + ":.";
  put_text(canvas, column, row, text, field_frame_colour);
}

void put_field(Canvas& canvas, int column, int row, int width, std::string_view label,
               const HouseColours& colours, int gap) {
  put_house_text_ending(canvas, column - 1 - gap, row, label, colours);
  for (int i = 1; i <= gap; ++i) put_glyph(canvas, column - i, row, ' ', 7);
  put_field_frame(canvas, column, row, width);
}

int put_artist_tag(Canvas& canvas, int column, int row, std::string_view initials,
                   int initials_colour, int group_colour) {
  int at = put_text(canvas, column, row, initials, initials_colour);
  at = put_text(canvas, at, row, "!", 8);
  return put_text(canvas, at, row, "kwz", group_colour);
}

namespace {
// Entry 0 is the cell nearest the heading or dot; both glow functions count outward from it, so
// they mirror each other.
constexpr int rule_glow[] = {12, 12, 4, 4, 4};
}  // namespace

void glow_from(Canvas& canvas, int row, int first) {
  for (int i = 0; i < static_cast<int>(std::size(rule_glow)); ++i)
    recolour(canvas, first + i, row, 1, rule_glow[i]);
}

void glow_to(Canvas& canvas, int row, int last) {
  for (int i = 0; i < static_cast<int>(std::size(rule_glow)); ++i)
    recolour(canvas, last - i, row, 1, rule_glow[i]);
}
