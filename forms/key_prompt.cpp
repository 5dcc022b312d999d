// The key prompt's thirteen frames: in frame k the bright glyph stands on position k - 1 and
// its light grey neighbours on k - 2 and k. A space has no glyph and no colour to show; it is
// written in the neighbours' light grey where the bright glyph would stand and in dark grey
// elsewhere, so the colour runs of a frame stay whole. The keyboard is looked at after each
// frame's wait, so every frame, the first included, stays 100 ms.
#include "forms/key_prompt.h"

#include "console/console.h"

namespace {

constexpr int positions = 11;

// Positions 2 to 11 and their bright glyphs (code page 437); position 1 is the program's own
// letter, whose glyph is 197 in both programs.
const uint8_t normal_text[positions + 1] = {0, 0, 'r', 'a', 's', 'h', ' ', 'a', ' ', 'k', 'e', 'y'};
const uint8_t bright_glyph[positions + 1] = {0, 197, 231, 224, 36, 215, ' ', 224, ' ', 198, 238, 157};

constexpr uint8_t resting = 8;
constexpr uint8_t neighbour = 7;
constexpr uint8_t bright = 15;

void draw_frame(const KeyPromptPlace& place, int k) {
  goto_xy(place.column, place.row);
  for (int position = 1; position <= positions; ++position) {
    const uint8_t normal = position == 1 ? place.first_letter : normal_text[position];
    const bool highlighted = position == k - 1;
    uint8_t colour = resting;
    if (normal == ' ') colour = highlighted ? neighbour : resting;
    else if (highlighted) colour = bright;
    else if (position == k - 2 || position == k) colour = neighbour;
    set_text_color(colour);
    write_char(highlighted ? bright_glyph[position] : normal);
  }
}

}  // namespace

void key_prompt(const KeyPromptPlace& place) {
  for (int k = 1;; k = k % key_prompt_frames + 1) {
    draw_frame(place, k);
    delay_ms(key_prompt_frame_ms);
    if (key_pressed()) return;
  }
}
