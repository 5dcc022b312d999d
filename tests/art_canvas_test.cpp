// The art generator's drawing tools where a mistake would spread over every screen: the cell
// chosen for four pixels (the background can only be dark), the line glyph chosen where lines
// meet, the shades of a ramp, touches by hand, the block font's masks, and the colours of
// house-style text.
#include <gtest/gtest.h>

#include <string>

#include "tools/art/canvas.h"
#include "tools/art/font.h"
#include "tools/art/house_style.h"
#include "tools/art/pixels.h"

namespace {

// The colour a cell shows in each quarter: top left, top right, bottom left, bottom right.
struct Quarters {
  int colour[4];
  bool operator==(const Quarters&) const = default;
};

Quarters shown(const Cell& cell) {
  bool set[4] = {false, false, false, false};
  switch (cell.glyph) {
    case glyph::full_block: set[0] = set[1] = set[2] = set[3] = true; break;
    case glyph::upper_half: set[0] = set[1] = true; break;
    case glyph::lower_half: set[2] = set[3] = true; break;
    case glyph::left_half: set[0] = set[2] = true; break;
    case glyph::right_half: set[1] = set[3] = true; break;
    default: break;  // a blank
  }
  Quarters q;
  for (int i = 0; i < 4; ++i) q.colour[i] = set[i] ? cell.fg : cell.bg;
  return q;
}

struct QuadCase {
  int8_t pixels[4];  // top left, top right, bottom left, bottom right
  Quarters expected;
};

TEST(ArtPixels, FourPixelsBecomeTheClosestCell) {
  const QuadCase cases[] = {
      {{no_pixel, no_pixel, no_pixel, no_pixel}, {{0, 0, 0, 0}}},
      {{12, 12, 12, 12}, {{12, 12, 12, 12}}},
      {{12, 12, 0, 0}, {{12, 12, 0, 0}}},
      {{0, 0, 14, 14}, {{0, 0, 14, 14}}},
      {{9, 0, 9, 0}, {{9, 0, 9, 0}}},
      {{0, 3, 0, 3}, {{0, 3, 0, 3}}},
      // Bright over dark and dark over bright: the dark colour has to be the background.
      {{15, 15, 1, 1}, {{15, 15, 1, 1}}},
      {{1, 1, 15, 15}, {{1, 1, 15, 15}}},
      {{4, 12, 4, 12}, {{4, 12, 4, 12}}},
      // Two bright colours cannot share a cell; the larger part keeps its colour.
      {{15, 15, 15, 14}, {{15, 15, 15, 15}}},
      // Three colours: the odd pixel goes to whichever of the two others is closest.
      {{15, 15, 0, 8}, {{15, 15, 0, 0}}},
  };
  for (const QuadCase& c : cases) {
    const Cell got = cell_for_pixels(c.pixels);
    const Quarters q = shown(got);
    EXPECT_TRUE(q == c.expected) << "pixels " << int(c.pixels[0]) << "," << int(c.pixels[1]) << ","
                                 << int(c.pixels[2]) << "," << int(c.pixels[3]) << " show "
                                 << q.colour[0] << "," << q.colour[1] << "," << q.colour[2] << ","
                                 << q.colour[3];
    EXPECT_LT(got.bg, 8);
  }
}

TEST(ArtCanvas, FramesAndJoinsUseTheGlyphsTheLinesNeed) {
  Canvas c = make_canvas();
  frame(c, 1, 1, 10, 5, Lines::double_horizontal, 7);
  horizontal_line(c, 2, 3, 8, false, 7);
  connect_line(c, 1, 3, 7);
  connect_line(c, 10, 3, 7);
  vertical_line(c, 5, 2, 1, false, 7);
  connect_line(c, 5, 1, 7);
  connect_line(c, 5, 3, 7);
  EXPECT_EQ(cell_at(c, 1, 1).glyph, 0xD5);   // ╒ double across, single down
  EXPECT_EQ(cell_at(c, 10, 5).glyph, 0xBE);  // ╛
  EXPECT_EQ(cell_at(c, 1, 3).glyph, 0xC3);   // ├ a single line meets a single side
  EXPECT_EQ(cell_at(c, 10, 3).glyph, 0xB4);  // ┤
  EXPECT_EQ(cell_at(c, 5, 1).glyph, 0xD1);   // ╤ a single line hangs from a double edge
  EXPECT_EQ(cell_at(c, 5, 3).glyph, 0xC1);   // ┴
}

// A touch by hand paints its cell only while the cell holds what the touch was made for; on
// any other cell the generator stops, so that art moved by a change to the renderer never
// gets a stray cell painted over it.
TEST(ArtCanvas, TouchUpPaintsOnlyTheCellItWasMadeFor) {
  Canvas c = make_canvas();
  put_glyph(c, 4, 2, glyph::medium_shade, 11, 3);
  touch_up(c, 4, 2, U'▒', Cell{glyph::upper_half, 15, 3});
  EXPECT_EQ(cell_at(c, 4, 2).glyph, glyph::upper_half);
  EXPECT_EQ(cell_at(c, 4, 2).fg, 15);
  EXPECT_EXIT(touch_up(c, 4, 2, U'▒', Cell{glyph::full_block, 1, 0}),
              testing::ExitedWithCode(1), "no longer finds the cell");
}

TEST(ArtCanvas, RampStepsShadeOverTheDarkColour) {
  const std::vector<Shade> steps = ramp_steps({1, 9, 15});
  // 1 -> 9: shades of 9 over 1; 9 -> 15: both bright, no shades.
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].cell.glyph, glyph::full_block);
  EXPECT_EQ(steps[0].cell.fg, 1);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(steps[i].cell.fg, 9) << i;
    EXPECT_EQ(steps[i].cell.bg, 1) << i;
  }
  EXPECT_EQ(steps[1].cell.glyph, glyph::light_shade);
  EXPECT_EQ(steps[3].cell.glyph, glyph::dark_shade);
  EXPECT_EQ(steps[5].cell.fg, 15);
  EXPECT_EQ(ramp_at({0, 4}, 0).cell.glyph, ' ');  // black is blank space
}

TEST(ArtFont, WordMasksScaleAndKeepOnlyTheRowsInUse) {
  const Mask one = word_mask(block_font, "o", 2, 1);
  EXPECT_EQ(one.width, 12);  // six font pixels, two pixels each
  EXPECT_EQ(one.height, 6);  // the body of a small letter
  EXPECT_FALSE(one.at(0, 0));
  EXPECT_TRUE(one.at(2, 0));
  const Mask word = word_mask(block_font, "kwz", 4, 2);
  EXPECT_EQ(word.width, (6 + 1 + 10 + 1 + 6) * 4);
  EXPECT_EQ(word.height, 8 * 2);  // the k's ascender to the baseline
  EXPECT_EQ(mask_columns(word), 48);
}

// A logo's extrusion steps away from the face through its own ramp, and the drop shadow falls
// behind the face and the extrusion together: a one-cell face extruded two cells right, then
// its shadow a cell further.
TEST(ArtFont, ExtrusionStepsThroughItsRampAndCastsTheShadow) {
  Mask square = make_mask(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) square.set(x, y);
  LogoStyle style;
  style.face = {14};
  style.depth = 4;
  style.depth_dx = 1;
  style.depth_dy = 0;
  style.depth_ramp = {9, 1};  // four steps: the first two read as 9, the last two as 1
  style.shadow = 8;
  style.shadow_dx = 2;
  style.shadow_dy = 0;
  Canvas canvas = make_canvas();
  EXPECT_EQ(draw_logo(canvas, 10, 5, square, style), 4);
  const int expected[] = {14, 9, 1, 8};
  for (int i = 0; i < 4; ++i) {
    const Cell& cell = cell_at(canvas, 10 + i, 5);
    EXPECT_EQ(cell.glyph, glyph::full_block) << "cell " << i;
    EXPECT_EQ(cell.fg, expected[i]) << "cell " << i;
  }
  EXPECT_EQ(cell_at(canvas, 14, 5).glyph, ' ');
}

// A ring of face (a letter's bowl) casts its drop shadow into its hole unless the style keeps
// the holes black; the shadow outside the ring falls either way.
TEST(ArtFont, ShadowStaysOutOfTheHolesWhenAsked) {
  Mask ring = make_mask(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ring.set(x, y, x < 2 || x > 5 || y < 2 || y > 5);
  for (const bool in_holes : {true, false}) {
    SCOPED_TRACE(in_holes ? "shadow in holes" : "holes kept black");
    LogoStyle style;
    style.face = {14};
    style.shadow = 8;
    style.shadow_in_holes = in_holes;
    Canvas canvas = make_canvas();
    draw_logo(canvas, 10, 5, ring, style);
    // The hole is cells (11, 6) to (12, 7); the shadow falls a cell down and right, so the
    // ring's top left corner would shade (11, 6), and nothing reaches (12, 7).
    const Cell& shaded = cell_at(canvas, 11, 6);
    EXPECT_EQ(shaded.fg == 8 && shaded.glyph != ' ', in_holes);
    EXPECT_EQ(cell_at(canvas, 12, 7).glyph, ' ');
    // Outside, a cell right of the ring and one below it.
    EXPECT_EQ(cell_at(canvas, 14, 6).fg, 8);
    EXPECT_NE(cell_at(canvas, 14, 6).glyph, ' ');
  }
}

// The drop shadow is thrown by the face alone, or with the outline round it as part of the
// letter: a one-cell face with a half-cell outline at its sides, its shadow a cell to the
// right, shows half a cell of shadow beside the outline, or the whole cell.
TEST(ArtFont, ShadowOfTheOutlinedLetterShowsItsWholeOffset) {
  Mask square = make_mask(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) square.set(x, y);
  const struct {
    bool of_outline;
    uint8_t beyond_glyph;  // the cell right of the one holding the outline
  } cases[] = {{false, ' '}, {true, glyph::left_half}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.of_outline ? "shadow of the outlined letter" : "shadow of the face");
    LogoStyle style;
    style.face = {14};
    style.outline = 4;
    style.outline_dy = 0;
    style.shadow = 8;
    style.shadow_dx = 2;
    style.shadow_dy = 0;
    style.shadow_of_outline = c.of_outline;
    Canvas canvas = make_canvas();
    draw_logo(canvas, 10, 5, square, style);
    EXPECT_EQ(cell_at(canvas, 10, 5).fg, 14);
    const Cell& edge = cell_at(canvas, 11, 5);  // the outline, then shadow
    EXPECT_EQ(edge.glyph, glyph::right_half);
    EXPECT_EQ(edge.fg, 8);
    EXPECT_EQ(edge.bg, 4);
    const Cell& beyond = cell_at(canvas, 12, 5);
    EXPECT_EQ(beyond.glyph, c.beyond_glyph);
    if (c.of_outline) {
      EXPECT_EQ(beyond.fg, 8);
    }
    EXPECT_EQ(cell_at(canvas, 13, 5).glyph, ' ');
  }
}

// Each character of house-style text takes the colour of its kind; with initials set, a letter
// or digit that follows no other one (first in the text, after a dot or a sign) takes theirs.
TEST(ArtHouseStyle, TextIsColouredByKindOfCharacter) {
  const HouseColours plain = {4, 8, 12};
  const HouseColours lit = {4, 8, 12, 15};
  const struct {
    const HouseColours* colours;
    const char* text;
    const char* expected;  // a hex colour digit per cell, '-' where the cell stays blank
  } cases[] = {
      {&plain, "your.handle", "44448444444"},
      {&lit, "your.handle", "f4448f44444"},
      {&lit, "ansi%bbs-add:2x", "f444cf44cf448f4"},
      {&lit, "a b", "f-f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Canvas canvas = make_canvas();
    const int after = put_house_text(canvas, 3, 2, c.text, *c.colours);
    const std::string expected = c.expected;
    EXPECT_EQ(after, 3 + static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      const Cell& cell = cell_at(canvas, 3 + static_cast<int>(i), 2);
      if (expected[i] == '-') {
        EXPECT_EQ(cell.glyph, ' ') << "cell " << i;
        continue;
      }
      EXPECT_EQ(cell.glyph, static_cast<uint8_t>(c.text[i])) << "cell " << i;
      EXPECT_EQ(cell.fg, std::stoi(std::string(1, expected[i]), nullptr, 16)) << "cell " << i;
    }
  }
}

}  // namespace
