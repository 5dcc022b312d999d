// Fuzzes the screen source parser: no input may crash it; an accepted source has the size of
// a screen or a page, never a blink bit, and comes back cell for cell when written out again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/cp437.h"
#include "tools/screen_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ScreenSource screen;
  std::string error;
  if (!parse_screen_source("fuzz.screen", text, &screen, &error)) {
    if (error.rfind("fuzz.screen:", 0) != 0) std::abort();  // file:line:column: message
    return 0;
  }
  if (screen.rows != 25 && screen.rows != 100) std::abort();
  if (screen.cells.size() != static_cast<size_t>(screen.rows) * 160) std::abort();
  std::string glyphs = "[glyphs]\n", fg = "[foreground]\n", bg = "[background]\n";
  char buf[4];
  for (int r = 0; r < screen.rows; ++r) {
    glyphs += '|';
    fg += '|';
    bg += '|';
    for (int c = 0; c < 80; ++c) {
      const uint8_t ch = screen.cells[(r * 80 + c) * 2];
      const uint8_t attr = screen.cells[(r * 80 + c) * 2 + 1];
      if (attr & 0x80) std::abort();
      glyphs.append(buf, utf8_encode(cp437_to_unicode(ch), buf));
      fg += "0123456789abcdef"[attr & 15];
      bg += static_cast<char>('0' + (attr >> 4));
    }
    glyphs += "|\n";
    fg += "|\n";
    bg += "|\n";
  }
  ScreenSource again;
  if (!parse_screen_source("again.screen", glyphs + fg + bg, &again, &error)) std::abort();
  if (again.cells != screen.cells) std::abort();
  return 0;
}
