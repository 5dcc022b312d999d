// The drawing surface of the art generator: a grid of 80 x N text cells (a code page 437
// glyph, a text colour 0-15, a background colour 0-7) with the few tools that ANSI art is
// made of (text, fills, line frames, colour ramps with shades) and the writer of the screen
// source format. Coordinates are 1-based, column 1..80 and row 1..N, as on the screen.
// Drawing outside the canvas, or a code point the code page lacks, stops the generator: a
// generated screen must never lose a cell silently.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Cell {
  uint8_t glyph = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
};

struct Canvas {
  int rows = 25;
  std::vector<Cell> cells;  // rows * 80, row after row
};

// Glyphs of the code page that art uses, by their code.
namespace glyph {
constexpr uint8_t light_shade = 0xB0;   // ░
constexpr uint8_t medium_shade = 0xB1;  // ▒
constexpr uint8_t dark_shade = 0xB2;    // ▓
constexpr uint8_t full_block = 0xDB;    // █
constexpr uint8_t lower_half = 0xDC;    // ▄
constexpr uint8_t left_half = 0xDD;     // ▌
constexpr uint8_t right_half = 0xDE;    // ▐
constexpr uint8_t upper_half = 0xDF;    // ▀
constexpr uint8_t small_square = 0xFE;  // ■
constexpr uint8_t middle_dot = 0xFA;    // ·
}  // namespace glyph

Canvas make_canvas(int rows = 25);
bool inside(const Canvas& canvas, int column, int row);
Cell& cell_at(Canvas& canvas, int column, int row);  // stops the generator outside the canvas
const Cell& cell_at(const Canvas& canvas, int column, int row);

// The code page 437 code of a code point; stops the generator when there is none.
uint8_t cp437(char32_t code_point);
// The glyphs of a UTF-8 text as code page 437 codes.
std::vector<uint8_t> cp437_text(std::string_view utf8);
int text_length(std::string_view utf8);

void put_glyph(Canvas& canvas, int column, int row, uint8_t glyph, int fg, int bg = 0);
// Writes UTF-8 text from (column, row) rightwards; returns the column after it. Text that
// would run past column 80 stops the generator.
int put_text(Canvas& canvas, int column, int row, std::string_view utf8, int fg, int bg = 0);
// Text centred on the row (an odd spare column goes to the right).
int put_centred(Canvas& canvas, int row, std::string_view utf8, int fg, int bg = 0);
// Text whose letters run through a ramp of colours, from the first colour to the last and
// back again when mirrored (the house way of colouring a title line).
int put_text_ramp(Canvas& canvas, int column, int row, std::string_view utf8,
                  const std::vector<int>& ramp, bool mirrored, int bg = 0);
// Changes the colours of a text already on the canvas where its glyphs are not blank.
void recolour(Canvas& canvas, int column, int row, int width, int fg, int bg = -1);

void fill(Canvas& canvas, int column, int row, int width, int height, uint8_t glyph, int fg,
          int bg = 0);

// A touch by hand where a renderer's rules fall short: the cell at (column, row) becomes `to`.
// The cell must still hold the glyph `was` that the touch was made for; when a change to the
// renderer has moved the art under it, the generator stops rather than paint a stray cell.
void touch_up(Canvas& canvas, int column, int row, char32_t was, const Cell& to);

// Scatters glyphs over the blank cells of a region, per_mille of them on average, each glyph
// and colour picked from the lists; the seed makes every run scatter the same way.
void sprinkle(Canvas& canvas, int column, int row, int width, int height, int per_mille,
              std::string_view glyphs_utf8, const std::vector<int>& colours, uint32_t seed);

// Line drawing. Frames join their corners; lines that meet a frame's edge are joined to it by
// connect_line, which picks the tee or cross glyph that the meeting lines need.
enum class Lines { single, double_both, double_horizontal, double_vertical };
void frame(Canvas& canvas, int column, int row, int width, int height, Lines lines, int fg,
           int bg = 0);
void horizontal_line(Canvas& canvas, int column, int row, int width, bool double_line, int fg,
                     int bg = 0);
void vertical_line(Canvas& canvas, int column, int row, int height, bool double_line, int fg,
                   int bg = 0);
// Makes the cell at (column, row) the line glyph whose arms reach the neighbouring line cells
// (left, right, up, down), keeping each arm single or double as the neighbour has it.
void connect_line(Canvas& canvas, int column, int row, int fg, int bg = 0);

// Colour ramps: neighbouring colours from one end to the other, e.g. {0, 1, 9, 11, 15}. A
// step between two colours is a shade of one over the other (▓ ▒ ░), which reads as a colour
// between them; the background can hold only colours 0-7, so a step between two bright colours
// has no shades (ramps that alternate dark and bright colours blend at every step:
// {1, 9, 3, 11, 7, 15}).
using Ramp = std::vector<int>;
struct Shade {
  Cell cell;
  int main_colour;  // the colour the cell reads as most: what a half block beside it shows
};
std::vector<Shade> ramp_steps(const Ramp& ramp);
// The step at position t (0 = the first colour, 1 = the last).
Shade ramp_at(const Ramp& ramp, double t);
// Runs of the ramp's steps across a row (left to right) or down a column.
void gradient_across(Canvas& canvas, int column, int row, int width, const Ramp& ramp);
void gradient_down(Canvas& canvas, int column, int row, int height, const Ramp& ramp);

// Writes the canvas as a screen source (tools/README.md) with a comment line at its top. The
// background section is left out when every cell is on black.
void write_screen_source(const Canvas& canvas, const std::string& path, const std::string& comment);

// Stops the generator with a message naming what went wrong.
[[noreturn]] void art_fail(const std::string& message);
