// The group's block letters: one font of small letters, digits and a few signs, each letter a
// shape of pixels defined once, and the ways of drawing a word in it as a logo: scaled, with a
// face that runs through a ramp of colours from its lit side, bright and dark edges, a depth
// extruded behind the face, an outline and a drop shadow. Pixels are the half-cell pixels of pixels.h.
#pragma once
#include <string_view>

#include "tools/art/canvas.h"
#include "tools/art/pixels.h"

// A letter's rows from top to bottom, '#' set and '.' empty, all of the same width. Rows 0-1
// hold ascenders, 2-7 the body of small letters (digits and capitals-like signs use 0-7),
// 8-9 descenders.
constexpr int font_rows = 10;
struct Letter {
  char32_t character;
  const char* rows[font_rows];
};
struct Font {
  const Letter* letters;
  int count;
  int gap;  // empty font pixels between two letters
};
extern const Font block_font;

// A word as a mask, each font pixel scale_x pixels wide and scale_y high (2 x 1 gives letters
// of one column by half a row per font pixel: 5 rows high). Rows above the word's highest
// and below its lowest set pixel are dropped, so the mask is as high as the word itself.
Mask word_mask(const Font& font, std::string_view text, int scale_x, int scale_y);

enum class Light { top, left, bottom, right };
struct LogoStyle {
  Ramp face;                   // the face's colours, from the lit side to the far side
  Light light = Light::top;    // the side the ramp starts from
  bool shaded = true;          // cells inside the face blend between colours with ░ ▒ ▓
  // Where two colours of the ramp cannot share a cell (two bright ones), their border can
  // instead lick into the far colour in tongues a cell high, column by column, like flames.
  bool face_tongues = false;
  int highlight = -1;          // colour of the edges that face the light, -1 none
  double highlight_reach = 1;  // lit edges only this far along the ramp: 0.5, the lit half
  int dark_edge = -1;          // colour of the edges turned away from it, -1 none
  // Without fixed edge colours, edges can instead take the face's ramp moved this far toward
  // the light (lit edges) and away from it (dark edges): a bevel in the face's own colours.
  double edge_shift = 0;
  // The letters' thickness: the face extruded this many pixels toward the far side, each step
  // depth_dx pixels right and depth_dy down, coloured through depth_ramp from the face back.
  int depth = 0;
  int depth_dx = 1, depth_dy = 1;
  Ramp depth_ramp;
  int outline = -1;            // colour of a thin outline (round the face and its depth), -1 none
  int outline_dx = 1, outline_dy = 1;  // its width and height in pixels
  // A gap between two strokes too narrow for an outline on both of its sides gets the outline
  // on its first side only (the top, or the left) and stays dark on the other, so that a
  // notch or a diagonal's inner corner keeps a slot in the shadow's colour (black without
  // one) instead of filling with outline.
  bool open_narrow_gaps = false;
  int shadow = -1;             // colour of the drop shadow, -1 none
  int shadow_dx = 2, shadow_dy = 2;    // how far right and down it falls, in pixels (2 = a cell)
  uint8_t shadow_glyph = glyph::full_block;  // a shade gives a shadow of texture
  bool shadow_in_holes = true;  // false: the holes of the letters stay black, shadow or not
  // true: the shadow is thrown by the letters with their outline, so that it shows its full
  // offset beside the outline; false: by the face and its depth alone.
  bool shadow_of_outline = false;
};

// The group's logo recipe for the small logos of the forms and the info page, after the big
// ones: the face through `face` from above, white top edges over the upper part, a thin
// outline in `outline` round letters set a little apart, and a shadow of medium shade thrown
// a cell down and to the right.
LogoStyle small_logo_style(const Ramp& face, int outline);

// Draws a mask as a logo with its top-left pixel at the top-left of cell (column, row);
// returns the number of columns it covers, shadow included.
int draw_logo(Canvas& canvas, int column, int row, const Mask& mask, const LogoStyle& style);
// The columns and rows a mask covers on the canvas.
int mask_columns(const Mask& mask);
int mask_rows(const Mask& mask);
// A glint of light along the tops of a logo drawn without an outline at (column, row): half a
// cell of `colour` sitting on the highest stroke of every column of pixels, in the empty
// cells above it, so that it follows the letters' tops.
void glint_tops(Canvas& canvas, int column, int row, const Mask& logo, int colour);
