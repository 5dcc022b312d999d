// What a field of either form may leave on the screen and in its answer, shared by the random
// key stream tests and the fuzz programs: the cells of its frame, the cells that writing the
// value reaches from the first input cell (a stored line feed moves the echo down a row, and
// a long one wraps), and the bytes that the editor never lets into a value.
#pragma once
#include <cstdint>

#include "console/kstring.h"

// A byte that no value can hold: the extended-key prefix, Backspace, and the keys that end an
// edit (Tab, Enter, Esc).
inline bool forbidden_in_value(uint8_t ch) {
  return ch == 0 || ch == 8 || ch == 9 || ch == 13 || ch == 27;
}

// The cells (0..1999, row by row) that write_text of the value reaches from (column, row),
// following the console's control codes, put into *cells (anything with insert(int)); false
// when the echo would scroll the screen, which moves every row.
template <class Cells>
bool echo_cells(const KString& v, int column, int row, Cells* cells) {
  int c = column, r = row;
  for (int i = 0; i < v.length; ++i) {
    const uint8_t ch = v.chars[i];
    if (ch == 7) continue;
    if (ch == 10) {
      if (r == 25) return false;
      ++r;
      continue;
    }
    cells->insert((r - 1) * 80 + c - 1);
    if (++c > 80) {
      if (r == 25) return false;
      c = 1;
      ++r;
    }
  }
  return true;
}

// The cells of a field's frame: ".:", one cell per character of width, ":.".
template <class Cells>
void frame_cells(int column, int row, int width, Cells* cells) {
  for (int c = column; c <= column + width + 3; ++c) cells->insert((row - 1) * 80 + c - 1);
}
