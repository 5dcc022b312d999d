// Stored screens: an 80x25 text screen, or the 100-row info page, in the layout of the text
// screen memory (character, then attribute, cell after cell, row after row), so that showing
// one is a plain copy. The name is the stem of the source file it was compiled from.
#pragma once
#include <cstdint>

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr int page_rows = 100;
constexpr int screen_bytes = screen_columns * screen_rows * 2;  // 4000
constexpr int page_bytes = screen_columns * page_rows * 2;      // 16000

struct ScreenImage {
  uint8_t cells[screen_bytes];
  const char* name;
};

struct PageImage {
  uint8_t cells[page_bytes];
  const char* name;
};
