// The closing scroll after a saved request: the form's title block slides down from the top
// while its bottom block, carrying the credit line, slides up from the bottom; they meet in
// the middle, move apart again and leave a message to the user between them, a line or two a
// frame; then the "trash a key" prompt waits. Every piece fills its row, so the second row of
// a block follows the first without a move; rows 24 and 25 only ever get 79 blanks, since a
// character in the bottom-right cell would scroll the screen.
#include "console/console.h"
#include "forms/key_prompt.h"
#include "reqform/reqform.h"

const KeyPromptPlace reqform_key_prompt{'t', 35, 23};

namespace {

constexpr uint8_t red = 4;
constexpr uint8_t light_grey = 7;

// A run of text in one colour.
struct Piece {
  const char* text;
  uint8_t colour;
};

const Piece title_row[] = {
    {"              \xDF\xB2\xDF              ", red},
    {".. ", light_grey},
    {"requestform ", red},
    {".. ", light_grey},
    {" \xB0   \xDF\xFE                        ", red},
};

const char* const top_rule =
    " \xC4\xFA-\xC4\xC4\xB0-\xFA\xC4\xC4\xFA-\xC4\xFA\xC4-\xC4\xC4\xC4--\xC4\xFA\xC4-\xC4\xFA-\xC4"
    "\xC4\xC4\xFA\xC4-\xC4\xFA\xC4\xFA\xC4-\xC4---\xFA\xC4\xC4\xC4-\xC4\xC4\xC4\xFA\xC4\xFA\xC4\xC4"
    "\xC4\xC4--\xC4\xFA\xC4\xC4---\xC4\xFA\xC4\xB0\xC4-\xFA\xC4-\xC4 ";

const char* const bottom_rule =
    "\xDC\xC4\xFA-\xC4\xB0\xC4-\xFA\xC4\xC4\xFA-\xC4\xFA\xDC\xB2\xC4\xC4\xC4--\xC4\xFA\xC4-\xC4\xFA"
    "-\xC4\xC4\xC4\xFA\xC4-\xC4\xFA\xC4\xB0\xC4-\xC4---\xFA\xC4\xC4\xC4-\xC4\xC4\xC4\xFA\xC4\xFA\xC4"
    "\xC4\xC4\xC4--\xC4\xFA\xC4\xC4---\xC4\xFA\xC4-\xC4-\xFA\xC4-\xC4 ";

// The credit words stand between grey dots, a dot before the first and after the last.
const char* const credit_start = "          \xB0\xDC\xFE\xDF\xDF     ";
const char* const credit_words[] = {"dozizurovezu", "v2", "code", "by", "grelkin", "vexlor"};
const char* const credit_end = "   \xB0\xDC\xFE\xDF  \xDF          ";

const char* const message[7] = {
    "    iF We FiND iT NeCeSSaRy, ReFuZe To MaKe You aN aNZi... BuT We DoNT          ",
    "    THiNK We HaVe To ReFuZe eVeR aN aNZi BeCauZe LaMeRZ DoNT oRDeR aNZiZ!       ",
    "    aLL You HaVe To Do To ReCeiVe aN C00L aNZi oF uZ.  oFCouRZe, We CaN,        ",
    "    BTW, THe FiLe THaT iS CReaTeD iS CaLLeD 'HaNDLe.KWZ'!  uPLoaD iT NOOOW     ",
    "    ReQueSTeR CReaTeD aT oNe oF ouR BoaRDZ aND CoNTaCT ZaBBLoX!  THaTS          ",
    "    So, WHaT You HaVe To Do NeXT?   WeLL, JuZT uPLoaD THe FiLe THiZ             ",
    "                                                            CU FReaKZ, GV       ",
};

void write_piece(const char* text, uint8_t colour) {
  set_text_color(colour);
  write_text(text);
}

void write_blanks(uint8_t row, int count) {
  set_text_color(red);
  goto_xy(1, row);
  for (int i = 0; i < count; ++i) write_char(' ');
}

void write_title_block(uint8_t row) {
  goto_xy(1, row);
  for (const Piece& piece : title_row) write_piece(piece.text, piece.colour);
  write_piece(top_rule, red);
}

void write_bottom_block(uint8_t row) {
  goto_xy(1, row);
  write_piece(bottom_rule, red);
  write_piece(credit_start, red);
  for (const char* word : credit_words) {
    write_piece(".", light_grey);
    write_piece(word, red);
  }
  write_piece(".", light_grey);
  write_piece(credit_end, red);
}

// Message line n (1..7) at column 1 of the row.
void write_message(int n, uint8_t row) {
  set_text_color(red);
  goto_xy(1, row);
  write_text(message[n - 1]);
}

}  // namespace

void play_closing_scroll() {
  write_blanks(25, 79);
  for (int i = 1; i <= 10; ++i) {
    write_blanks(static_cast<uint8_t>(i), 80);
    write_blanks(static_cast<uint8_t>(25 - i), 79);
    write_title_block(static_cast<uint8_t>(i + 1));
    write_bottom_block(static_cast<uint8_t>(23 - i));
    delay_ms(100);
  }

  write_title_block(8);
  write_message(1, 10);
  write_message(2, 11);
  write_bottom_block(12);
  delay_ms(75);

  write_title_block(7);
  write_message(3, 9);
  write_message(4, 12);
  write_bottom_block(13);
  delay_ms(75);

  write_title_block(6);
  write_message(5, 8);
  write_blanks(13, 80);
  write_bottom_block(14);
  delay_ms(75);

  write_title_block(5);
  write_message(6, 7);
  write_message(7, 14);
  write_bottom_block(15);
  delay_ms(100);

  key_prompt(reqform_key_prompt);
}
