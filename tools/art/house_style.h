// The group's house style, shared by the generators: small text (letters, the dots that stand
// for spaces and the signs between them each in a colour of their own), titles set into the
// edge of a line frame, and the empty field frames that the field editor expects to find on
// the form screens, with their labels.
#pragma once
#include <string_view>

#include "tools/art/canvas.h"

struct HouseColours {
  int letters;  // letters and digits
  int dots;     // "." and ":"
  int signs;    // "$", "%", "!", "-" and every other sign
  int initials = -1;  // the first letter or digit of each word, -1: as the other letters
};

// Writes house-style text from (column, row); returns the column after it.
int put_house_text(Canvas& canvas, int column, int row, std::string_view text,
                   const HouseColours& colours);
// The same text ending at column `last`.
void put_house_text_ending(Canvas& canvas, int last, int row, std::string_view text,
                           const HouseColours& colours);

// A title set into a frame's edge at (column, row): "┤ title ├" ("╡ title ╞" in a double
// edge), the marks in the frame's colour. Returns the column after it.
int put_frame_title(Canvas& canvas, int column, int row, std::string_view title, int line_fg,
                    const HouseColours& colours);

// Lights a frame already drawn from the top left: its corner and the cells beside it in
// `corner` and `near_corner`, its bottom and right edges in `dark`, and a shadow of light shade
// in dark grey one cell right and down of it.
void light_frame(Canvas& canvas, int column, int row, int width, int height, int corner,
                 int near_corner, int dark);

// A rule of "─" from column `first` to `last` with a heading set into it between two dots,
// `indent` cells from its start.
void put_rule_heading(Canvas& canvas, int row, int first, int last, std::string_view heading,
                      int indent, const HouseColours& colours);

// The forms' help line from (column, row), the keys it names in `key_fg`.
void put_help_line(Canvas& canvas, int column, int row, const HouseColours& colours, int key_fg);

// The frame that the field editor draws around an empty field: ".:", one "." per input
// cell, ":.", red on black, from `column` to `column` + `width` + 3.
constexpr int field_frame_colour = 4;
void put_field_frame(Canvas& canvas, int column, int row, int width);
// A field: its label right before the frame (`gap` blank cells between) and the frame.
void put_field(Canvas& canvas, int column, int row, int width, std::string_view label,
               const HouseColours& colours, int gap = 1);

// An artist's tag beside the group's, "gv!kwz": the initials, a dark grey "!" and "kwz".
// Returns the column after it.
int put_artist_tag(Canvas& canvas, int column, int row, std::string_view initials,
                   int initials_colour, int group_colour);

// The forms' rules glow where they leave a heading, a tag or the dot they end in: light red,
// then dark red, then the rules' grey. From column `first` rightwards, or from `last` leftwards.
void glow_from(Canvas& canvas, int row, int first);
void glow_to(Canvas& canvas, int row, int last);
