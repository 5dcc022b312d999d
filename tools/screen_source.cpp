// Screen source format:
//   lines starting with '#' are comments; blank lines are ignored;
//   [glyphs]      then one row per line: '|', 80 glyphs as UTF-8, '|'
//   [foreground]  then one row per line: '|', 80 hex digits 0-9 a-f, '|'
//   [background]  then one row per line: '|', 80 digits 0-7, '|'   (optional: all black)
// All sections hold the same number of rows, 25 or 100. Every glyph must exist in code page
// 437; blink is never set.
#include "tools/screen_source.h"

#include <cstddef>
#include <cstdio>

#include "machine/cp437.h"

namespace {

struct Line {
  size_t number;
  std::string text;
};

std::string where(const std::string& path, size_t line, size_t column) {
  return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

// Decodes one grid row into its 80 cells; the column of each cell in the source line is kept
// for messages.
bool split_row(const std::string& path, const Line& line, std::vector<char32_t>* cells,
               std::vector<size_t>* columns, std::string* error) {
  const std::string& s = line.text;
  if (s.empty() || s[0] != '|') {
    *error = where(path, line.number, 1) + "a row starts with '|'";
    return false;
  }
  cells->clear();
  columns->clear();
  size_t i = 1;
  size_t column = 2;
  while (i < s.size()) {
    char32_t cp;
    const size_t len = utf8_decode(s.data() + i, s.size() - i, &cp);
    if (len == 0) {
      *error = where(path, line.number, column) + "malformed UTF-8";
      return false;
    }
    if (cells->size() == 80) {
      if (cp == '|' && i + len == s.size()) return true;
      *error = where(path, line.number, column) + "a row holds exactly 80 cells, then '|'";
      return false;
    }
    cells->push_back(cp);
    columns->push_back(column);
    i += len;
    ++column;
  }
  *error = where(path, line.number, column) + "a row holds exactly 80 cells, then '|' (found " +
           std::to_string(!cells->empty() ? cells->size() - (cells->back() == '|') : 0) + ")";
  return false;
}

}  // namespace

bool parse_screen_source(const std::string& path, const std::string& text, ScreenSource* out,
                         std::string* error) {
  std::vector<Line> glyphs, foreground, background;
  std::vector<Line>* section = nullptr;
  size_t number = 0;
  size_t start = 0;
  bool seen[3] = {false, false, false};
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string s = text.substr(start, end - start);
    if (!s.empty() && s.back() == '\r') s.pop_back();
    ++number;
    start = end + 1;
    if (s.empty() || s[0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    int which = -1;
    if (s == "[glyphs]") which = 0;
    if (s == "[foreground]") which = 1;
    if (s == "[background]") which = 2;
    if (which >= 0) {
      if (seen[which]) {
        *error = where(path, number, 1) + "section " + s + " appears twice";
        return false;
      }
      seen[which] = true;
      section = which == 0 ? &glyphs : which == 1 ? &foreground : &background;
    } else if (s[0] == '[') {
      *error = where(path, number, 1) + "unknown section " + s;
      return false;
    } else if (section == nullptr) {
      *error = where(path, number, 1) + "text before the first section";
      return false;
    } else {
      section->push_back({number, s});
    }
    if (end == text.size()) break;
  }
  if (!seen[0] || !seen[1]) {
    *error = where(path, number, 1) + "a screen needs a [glyphs] and a [foreground] section";
    return false;
  }
  const size_t rows = glyphs.size();
  if (rows != 25 && rows != 100) {
    *error = where(path, glyphs.empty() ? number : glyphs.back().number, 1) +
             "a screen has 25 rows and a page 100; [glyphs] has " + std::to_string(rows);
    return false;
  }
  if (foreground.size() != rows || (seen[2] && background.size() != rows)) {
    const auto& bad = foreground.size() != rows ? foreground : background;
    *error = where(path, bad.empty() ? number : bad.back().number, 1) +
             "every section has as many rows as [glyphs] (" + std::to_string(rows) + ")";
    return false;
  }
  out->rows = static_cast<int>(rows);
  out->cells.assign(rows * 160, 0);
  std::vector<char32_t> cells;
  std::vector<size_t> columns;
  for (size_t r = 0; r < rows; ++r) {
    if (!split_row(path, glyphs[r], &cells, &columns, error)) return false;
    for (size_t c = 0; c < 80; ++c) {
      const int code = unicode_to_cp437(cells[c]);
      if (code < 0) {
        *error = where(path, glyphs[r].number, columns[c]) + "glyph U+" +
                 [](char32_t v) {
                   char b[16];
                   snprintf(b, sizeof b, "%04X", static_cast<unsigned>(v));
                   return std::string(b);
                 }(cells[c]) +
                 " is not in code page 437";
        return false;
      }
      out->cells[(r * 80 + c) * 2] = static_cast<uint8_t>(code);
    }
    if (!split_row(path, foreground[r], &cells, &columns, error)) return false;
    for (size_t c = 0; c < 80; ++c) {
      const char32_t d = cells[c];
      int v = -1;
      if (d >= '0' && d <= '9') v = static_cast<int>(d - '0');
      if (d >= 'a' && d <= 'f') v = static_cast<int>(d - 'a' + 10);
      if (v < 0) {
        *error = where(path, foreground[r].number, columns[c]) +
                 "a foreground colour is a hex digit 0-9 a-f";
        return false;
      }
      out->cells[(r * 80 + c) * 2 + 1] = static_cast<uint8_t>(v);
    }
    if (!seen[2]) continue;
    if (!split_row(path, background[r], &cells, &columns, error)) return false;
    for (size_t c = 0; c < 80; ++c) {
      const char32_t d = cells[c];
      if (d < '0' || d > '7') {
        *error = where(path, background[r].number, columns[c]) +
                 "a background colour is a digit 0-7";
        return false;
      }
      out->cells[(r * 80 + c) * 2 + 1] |= static_cast<uint8_t>((d - '0') << 4);
    }
  }
  return true;
}
