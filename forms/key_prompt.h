// The animated "press a key" prompt: eleven letters in dark grey with a highlight travelling
// across them, a bright look-alike glyph between two light grey neighbours. It animates until
// a key is waiting and returns without reading it.
#pragma once
#include <cstdint>

// A program's prompt: the prompts differ only in their first letter and their place on the
// screen, which each program gives.
struct KeyPromptPlace {
  uint8_t first_letter;
  uint8_t column;
  uint8_t row;
};

constexpr int key_prompt_frames = 13;
constexpr int key_prompt_frame_ms = 100;

void key_prompt(const KeyPromptPlace& place);
