// The text console: the 80x25 colour text screen, its cursor and colours, the keyboard, the
// waits, the random numbers and the date, as both programs use them. Positions are 1-based;
// strings are length-prefixed code page 437 strings (console/kstring.h).
#pragma once
#include <cstdint>

#include "console/kstring.h"
#include "console/screen_image.h"

struct ConsoleState {
  uint8_t text_attribute;     // given to written characters and to blanks
  uint8_t startup_attribute;  // found under the cursor at start; set_text_mode returns to it
  uint8_t pending_scan_code;  // the second half of an extended key, 0 = none
  bool break_check;           // Ctrl+Break ends the program while true
  uint32_t random_seed;
};

extern ConsoleState console;

void console_reset();  // the record's values before console_init (for tests)
void console_init();

void show_screen(const ScreenImage& image);
void show_page(const PageImage& page);  // all 100 rows into screen memory
void set_text_mode(uint8_t mode);
void clear_screen();
void goto_xy(uint8_t column, uint8_t row);
void set_text_color(uint8_t colour);
void set_text_background(uint8_t colour);
void write_char(uint8_t ch);
void write_text(const KString& s);
void write_text(const char* s);  // a constant text of the program
void write_line(const KString& s);
void write_line(const char* s);
uint8_t read_key();
bool key_pressed();
void flush_keyboard();
void hide_cursor();
void show_cursor();
void delay_ms(uint16_t ms);
void randomize();
uint16_t random_below(uint16_t n);
void get_date(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* day_of_week);

// Where the cursor is (for the program logic that needs it, and tests).
uint8_t where_x();
uint8_t where_y();
