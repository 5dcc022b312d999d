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

// The ways out of an edit, as the value's tail tells them.
enum class FieldExit { next, save, back, abort };

// The exit a value returned by edit_field was left by: the one whose tail ends it, else next
// (a value of fewer than three characters matches no tail).
FieldExit exit_of(const KString& edited);
// Takes the tail of a save or a back off the value. An abort's stays: an aborted form is never
// written, and edit_field drops it from a value it is handed again.
void drop_exit_tail(KString& edited, FieldExit exit);
// Takes whatever exit's tail off the value, the abort's too: for a value that is written after
// all (the type list's free text, left with Esc while its page went on, the page then saved).
void drop_any_exit_tail(KString& edited);

// Edits a copy of value in the frame at (column, row) that holds width characters; returns the
// final value followed by the tail of the exit taken. Only the low byte of row is used.
KString edit_field(int16_t column, int16_t row, int16_t width, KString value);

// One turn of the spinning cursor in the cell column + p of the row; returns early, with the
// character just drawn left in the cell, once a key is waiting.
void spin_cursor(int16_t column, uint8_t row, int16_t p);

// What a typed character becomes in a form: spaces and brackets dots, dots dollars, "-" and
// "/" exclamation marks, "0" a small "o", capitals small letters; the rest as typed.
uint8_t house_style(uint8_t typed);
