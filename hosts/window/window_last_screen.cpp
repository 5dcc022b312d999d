// Printing the last screen: each cell's glyph through the code page 437 table, its colours as
// SGR parameters sent only when they change; the blank codes go out as spaces.
#include "hosts/window/window_last_screen.h"

#include <cstdio>

#include "machine/colour.h"
#include "machine/cp437.h"
#include "machine/pc.h"

namespace {

constexpr int memory_cells = text_memory_bytes / 2;

const uint8_t* dac_entry(const uint8_t* dac, int colour) { return dac + attribute_to_dac[colour & 15] * 3; }

bool black_background(const uint8_t* dac, uint8_t attribute) {
  const uint8_t* e = dac_entry(dac, (attribute >> 4) & 7);
  return e[0] == 0 && e[1] == 0 && e[2] == 0;
}

std::string sgr(const uint8_t* dac, uint8_t attribute, bool true_colour) {
  char buf[64];
  if (true_colour) {
    const uint8_t* f = dac_entry(dac, attribute & 15);
    const uint8_t* b = dac_entry(dac, (attribute >> 4) & 7);
    std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", dac_widen(f[0]),
                  dac_widen(f[1]), dac_widen(f[2]), dac_widen(b[0]), dac_widen(b[1]), dac_widen(b[2]));
  } else {
    const int fg = attribute & 15;
    std::snprintf(buf, sizeof buf, "\x1b[0;%d;%dm", (fg < 8 ? 30 : 90) + ansi_colour_number(fg),
                  40 + ansi_colour_number(attribute >> 4));
  }
  return buf;
}

}  // namespace

std::string last_screen_text(const uint8_t* text_memory, uint16_t start_address, const uint8_t* dac,
                             bool true_colour) {
  auto cell = [&](int row, int column) {
    return text_memory + ((start_address + row * text_columns + column) % memory_cells) * 2;
  };
  // Where each row's printed part ends, and the last row with anything to print.
  int ends[25];
  int rows = 0;
  for (int row = 0; row < 25; ++row) {
    ends[row] = 0;
    for (int column = 0; column < text_columns; ++column) {
      const uint8_t* c = cell(row, column);
      if (!cp437_blank(c[0]) || !black_background(dac, c[1])) ends[row] = column + 1;
    }
    if (ends[row] > 0) rows = row + 1;
  }
  std::string out;
  char utf8[4];
  for (int row = 0; row < rows; ++row) {
    int last_attribute = -1;
    for (int column = 0; column < ends[row]; ++column) {
      const uint8_t* c = cell(row, column);
      if (c[1] != last_attribute) {
        out += sgr(dac, c[1], true_colour);
        last_attribute = c[1];
      }
      out.append(utf8, utf8_encode(cp437_blank(c[0]) ? U' ' : cp437_to_unicode(c[0]), utf8));
    }
    out += "\x1b[0m\n";
  }
  return out;
}
