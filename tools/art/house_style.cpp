// House-style text and field frames for the form screens. Colouring goes by the kind of each
// character, so a label reads the same wherever it stands and on both programs' forms.
#include "tools/art/form_parts.h"

#include <cctype>
#include <string>

int put_house_text(Canvas& canvas, int column, int row, std::string_view text,
                   const HouseColours& colours) {
  for (const uint8_t code : cp437_text(text)) {
    int fg = colours.signs;
    if (code == '.' || code == ':') fg = colours.dots;
    else if (std::isalnum(code)) fg = colours.letters;
    if (code != ' ') put_glyph(canvas, column, row, code, fg);
    ++column;
  }
  return column;
}

void put_house_text_ending(Canvas& canvas, int last, int row, std::string_view text,
                           const HouseColours& colours) {
  put_house_text(canvas, last - text_length(text) + 1, row, text, colours);
}

void put_field_frame(Canvas& canvas, int column, int row, int width) {
  const std::string frame = ".:" + std::string(static_cast<size_t>(width), '.') + ":.";
  put_text(canvas, column, row, frame, field_frame_colour);
}

void put_field(Canvas& canvas, int column, int row, int width, std::string_view label,
               const HouseColours& colours, int gap) {
  put_house_text_ending(canvas, column - 1 - gap, row, label, colours);
  for (int i = 1; i <= gap; ++i) put_glyph(canvas, column - i, row, ' ', 7);
  put_field_frame(canvas, column, row, width);
}
