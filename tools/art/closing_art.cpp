// The three closing art screens of the request generator: each a heading in block letters, a
// short poem and the group's signature, set off by frames and shades. The program leaves the
// cursor on row 21, where the shell's prompt then appears, so rows 21 to 25 stay empty.
#include <string>
#include <vector>

#include "tools/art/canvas.h"
#include "tools/art/font.h"
#include "tools/art/house_style.h"
#include "tools/art/generators.h"

namespace {

using Poem = std::vector<const char*>;

const Poem modem_poem = {
    "at three in the morning the modem still sings,",
    "a screech and a whistle of handshaking things;",
    "the sysop is snoring, the phone bill is high,",
    "and mom wants to know what the beeping is. why?",
    "i upload my ansi at fourteen-four baud,",
    "each block and each shade a small gift to the board;",
    "so here's to the redial, the busy tone's beat,",
    "to dialing forever till two carriers meet,",
    "to nodes in the night and the zmodem embrace:",
    "we talk every day and we've not seen a face.",
};

const Poem colour_poem = {
    "a cursor, sixteen colours and black,",
    "eighty columns and no undo to go back;",
    "a half block, a shade, a half block again,",
    "i scribble all night, a scribe with no pen.",
    "the logo is lit from above, as it should,",
    "the shadow falls right, as shadows would;",
    "my fingers are sore from alt-one-seven-eight,",
    "the pack is out friday, the art cannot wait.",
    "and when it is done and the colours are right,",
    "i save it and zip it at half past the night,",
    "then send it and sleep through the whole day;",
    "by sunday it's ripped. that's flattery, hey.",
};

const Poem coder_poem = {
    "the coder wakes up when the others retire,",
    "cold pizza, black coffee, a head full of fire;",
    "he pokes at the ports and he talks to the chip,",
    "a segment, an offset, a far call, a trip.",
    "he waits for the retrace, the palette goes black,",
    "the scroller runs down and it bounces right back;",
    "the fm chip hums a tune in the dark,",
    "a bass with feedback, a hi-hat's spark.",
    "so fill in the form, hit the key that says save,",
    "and upload the file: that's all that we crave.",
};

// Writes the poem's lines from (column, row) down, each line in the colour of its place on
// the ramp of text colours, so that the poem fades as it is read.
void put_poem(Canvas& canvas, int column, int row, const Poem& poem,
              const std::vector<int>& colours) {
  for (size_t i = 0; i < poem.size(); ++i)
    put_text(canvas, column, row + static_cast<int>(i), poem[i],
             colours[i * colours.size() / poem.size()]);
}

// A heading in block letters, centred on the row, `drop` pixels (half cells) below its top.
void put_block_heading(Canvas& canvas, int row, const char* word, const LogoStyle& style,
                       int scale_y = 1, int drop = 0) {
  const Mask mask = padded(word_mask(block_font, word, 2, scale_y), 0, drop);
  draw_logo(canvas, 41 - mask_columns(mask) / 2, row, mask, style);
}

// A frame lit from above round a poem: its top edge, with the name set into it, brightens from
// both corners to the middle; its sides fade from the top colour into the dark, and the bottom
// edge, in the dark colour, carries the group's signature near its right end.
void poem_frame(Canvas& canvas, int column, int row, int width, int height, const Ramp& sides,
                const char* name, const HouseColours& name_colours, const HouseColours& sign) {
  frame(canvas, column, row, width, height, Lines::single, sides.back());
  std::string edge;
  for (int i = 0; i < width - 2; ++i) edge += "─";
  const Ramp top(sides.rbegin(), sides.rend());
  put_text_ramp(canvas, column + 1, row, edge, top, true);
  recolour(canvas, column, row, 1, sides.back());
  recolour(canvas, column + width - 1, row, 1, sides.back());
  for (int r = row + 1; r < row + height - 1; ++r) {
    const int colour = ramp_at(sides, (r - row - 1) / static_cast<double>(height - 3)).main_colour;
    recolour(canvas, column, r, 1, colour);
    recolour(canvas, column + width - 1, r, 1, colour);
  }
  const int name_width = text_length(name) + 4;
  put_frame_title(canvas, column + (width - name_width) / 2, row, name, sides.front(), name_colours);
  put_frame_title(canvas, column + width - 13, row + height - 1, "-gv/kwz", sides.back(), sign);
}

void write_modem_screen(Canvas& canvas) {
  // The heading in ice, lit from above, standing on a blue extrusion: small letters only, its
  // i with the dot set into the body, a row of air above it.
  LogoStyle style;
  style.face = {11, 3};
  style.highlight = 15;
  style.highlight_reach = 0.5;
  style.depth = 1;
  style.depth_ramp = {1};
  put_block_heading(canvas, 2, "no carrıer", style, 2);

  // The poem in a frame that closes on row 20: the rows below it are the shell's.
  poem_frame(canvas, 9, 9, 64, 12, {11, 9, 1}, ".carrier.detect.", {11, 3, 15}, {11, 3, 9});
  put_poem(canvas, 15, 10, modem_poem, {15, 11, 11, 3});
}

void write_colour_screen(Canvas& canvas) {
  // The heading tall and lit from above: a white glint along the letters' tops, the face yellow into
  // light red into red, standing on a dark grey extrusion; the letters set apart, the i with
  // its dot set into the body.
  LogoStyle style;
  style.face = {14, 14, 12, 4};
  style.depth = 1;
  style.depth_ramp = {8};
  Font spaced = block_font;
  spaced.gap = 2;
  const Mask heading = word_mask(spaced, "ansı", 2, 3);
  draw_logo(canvas, 2, 3, heading, style);
  glint_tops(canvas, 2, 3, heading, 15);

  // The sixteen colours the poem is about, as a swatch under the heading.
  for (int c = 0; c < 16; ++c) {
    const int column = 4 + (c % 8) * 3, row = 14 + c / 8;
    put_glyph(canvas, column, row, glyph::full_block, c == 0 ? 8 : c);
    put_glyph(canvas, column + 1, row, glyph::full_block, c == 0 ? 8 : c);
  }
  put_house_text(canvas, 6, 17, ".sixteen.colourz.", {12, 4, 14});
  put_house_text(canvas, 6, 18, ".and.black.", {8, 8, 8});

  frame(canvas, 30, 3, 50, 16, Lines::single, 4);
  put_frame_title(canvas, 33, 3, ".alt.one.seven.eight.", 4, {12, 4, 14});
  put_poem(canvas, 32, 5, colour_poem, {15, 14, 12, 12, 4});
  put_frame_title(canvas, 67, 18, "-gv/kwz", 4, {12, 4, 14});
  // Shade bars under both halves, the swatch's running dark into light, the frame's light
  // into dark, both on the frame's bottom row's red.
  gradient_across(canvas, 4, 20, 23, {4, 12, 14, 15});
  gradient_across(canvas, 30, 20, 50, {15, 14, 12, 4});
}

void write_coder_screen(Canvas& canvas) {
  // The heading in the grey of a monitor at night, lit from above, standing on a red
  // extrusion; its ascenders shortened to half a row and its i's dot set into the body, a
  // row of air above it.
  LogoStyle style;
  style.face = {15, 7, 8};
  style.highlight = 15;
  style.highlight_reach = 0.5;
  style.depth = 1;
  style.depth_ramp = {4};
  const Mask word = word_mask(block_font, "nıte coder", 2, 2);
  const Mask heading = cropped_top(word, 3);
  draw_logo(canvas, 41 - mask_columns(heading) / 2, 2, heading, style);

  for (int row = 11; row <= 20; ++row) put_glyph(canvas, 2, row, glyph::right_half, 4);
  gradient_down(canvas, 3, 11, 10, {15, 7, 8, 0});
  put_poem(canvas, 5, 11, coder_poem, {15, 7, 7, 8});

  // What he was typing at four in the morning: the wait for the vertical retrace, signed on
  // the box's shadowed edge.
  frame(canvas, 57, 11, 22, 9, Lines::single, 7);
  light_frame(canvas, 57, 11, 22, 9, 15, 15, 8);
  put_frame_title(canvas, 59, 11, ".retrace.", 7, {7, 8, 4});
  put_text(canvas, 59, 13, "    mov dx,3dah", 7);
  put_text(canvas, 59, 14, "@w: in al,dx", 7);
  put_text(canvas, 59, 15, "    test al,8", 7);
  put_text(canvas, 59, 16, "    jz @w", 7);
  put_text(canvas, 59, 17, "    ; zzzz...", 8);
  put_frame_title(canvas, 66, 19, "-gv/kwz", 8, {15, 7, 4});
}

void write_closing_screens(const std::string& root) {
  void (*const screens[])(Canvas&) = {write_modem_screen, write_colour_screen,
                                      write_coder_screen};
  for (int n = 0; n < 3; ++n) {
    Canvas canvas = make_canvas();
    screens[n](canvas);
    const std::string stem = "closing_" + std::to_string(n);
    write_screen_source(canvas, screen_path(root, "reqform", stem.c_str()),
                        "Closing art screen " + std::to_string(n) + ".");
  }
}

const bool registered = register_writer("closing", write_closing_screens);

}  // namespace
