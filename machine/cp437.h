// Code page 437 as the VGA's character generator shows it: every one of the 256 codes is a
// glyph, including 0x01-0x1F and 0x7F, which other tables treat as controls. Code 0 is a
// blank cell and goes out as a space.
#pragma once
#include <cstddef>
#include <cstdint>

// The codes whose glyph is empty, so that a cell shows its background only: 0, the space and
// 0xFF.
constexpr bool cp437_blank(uint8_t code) { return code == 0x00 || code == 0x20 || code == 0xFF; }

// The Unicode code point that shows the glyph of a code page 437 code.
char32_t cp437_to_unicode(uint8_t code);

// The code page 437 code of a Unicode code point, or -1 where the code page has none. A space
// gives 0x20 (never 0, which shares its look).
int unicode_to_cp437(char32_t cp);

// Appends the UTF-8 form of a code point to out (at most 4 bytes); returns the bytes written.
size_t utf8_encode(char32_t cp, char* out);

// Decodes one UTF-8 sequence from s (n bytes left); returns its length, or 0 when it is
// malformed. The code point goes to *cp.
size_t utf8_decode(const char* s, size_t n, char32_t* cp);
