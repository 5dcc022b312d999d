// The field editor of both forms: a dotted frame with the value in it, typing at the end of the
// value under a spinning cursor, the house style's replacement of typed characters, and four
// exits that the caller reads from the three characters appended to the value.
#pragma once
#include <cstdint>

#include "console/kstring.h"

// The tails appended to the value: save (F10), back (Up, Shift+Tab), abort (Esc). Next (Enter,
// Tab, Down) appends nothing.
extern const char* const exit_tail_save;
extern const char* const exit_tail_back;
extern const char* const exit_tail_abort;
constexpr int exit_tail_length = 3;

// Edits a copy of value in the frame at (column, row) that holds width characters; returns the
// final value followed by the tail of the exit taken. Only the low byte of row is used.
KString edit_field(int16_t column, int16_t row, int16_t width, KString value);

// One turn of the spinning cursor in the cell column + p of the row; returns early, with the
// character just drawn left in the cell, once a key is waiting.
void spin_cursor(int16_t column, uint8_t row, int16_t p);

// What a typed character becomes in a form: spaces and brackets dots, dots dollars, "-" and
// "/" exclamation marks, "0" a small "o", capitals small letters; the rest as typed.
uint8_t house_style(uint8_t typed);
