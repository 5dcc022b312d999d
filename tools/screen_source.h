// The parser of screen sources, shared by the compiler, its tests and its fuzz program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScreenSource {
  int rows = 0;                // 25 for a screen, 100 for a page
  std::vector<uint8_t> cells;  // rows * 80 cells, character then attribute
};

// Parses text (the whole source; path only names it in messages). On failure returns false
// with "path:line:column: message" in *error.
bool parse_screen_source(const std::string& path, const std::string& text, ScreenSource* out,
                         std::string* error);
