// Pictures of the text screen as the VGA shows it: 9x16 pixel cells, the glyph in the text
// colour, the rest in the background colour, both through the attribute controller's map and
// the DAC. The blink bit and the cursor are not drawn.
#pragma once
#include <cstdint>
#include <string>

#include "machine/glyphs.h"

constexpr int text_pixel_width = 80 * glyph_width;  // 720

// Renders rows x 80 cells (character, attribute pairs) into pixels, text_pixel_width by
// rows * glyph_height, each 0x00RRGGBB. dac is 768 six-bit components.
void render_text_pixels(const uint8_t* cells, int rows, const uint8_t* dac,
                        const GlyphTable& glyphs, uint32_t* pixels);

// The same picture written as an 8-bit RGB PNG file.
bool write_text_png(const char* path, const uint8_t* cells, int rows, const uint8_t* dac,
                    const GlyphTable& glyphs, std::string* error);
