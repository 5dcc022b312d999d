// The fixed cells of appform's art screens: the menu rows of the title screens as the menu
// rewrites them, the title and version at the top, the exit screen's credits and the blank
// rows under them, the saved file's name on the after-save screens and the cells left to the
// key prompt. The art around them is free and not looked at here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/screen_image.h"

extern const ScreenImage image_title_0;
extern const ScreenImage image_title_1;
extern const ScreenImage image_title_2;
extern const ScreenImage image_exit;
extern const ScreenImage image_after_save_0;
extern const ScreenImage image_after_save_1;
extern const ScreenImage image_after_save_2;

namespace {

uint8_t glyph_at(const ScreenImage& image, int column, int row) {
  return image.cells[((row - 1) * screen_columns + column - 1) * 2];
}

uint8_t attribute_at(const ScreenImage& image, int column, int row) {
  return image.cells[((row - 1) * screen_columns + column - 1) * 2 + 1];
}

// The glyphs of columns first..last of a row.
std::string text_at(const ScreenImage& image, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(glyph_at(image, column, row));
  return text;
}

bool blank_at(const ScreenImage& image, int column, int row) {
  const uint8_t glyph = glyph_at(image, column, row);
  return (glyph == ' ' || glyph == 0) && (attribute_at(image, column, row) & 0x70) == 0;
}

// A cell that shows its glyph: a text colour other than its background.
bool visible_at(const ScreenImage& image, int column, int row) {
  const uint8_t attribute = attribute_at(image, column, row);
  return (attribute & 0x0F) != ((attribute >> 4) & 0x07);
}

const ScreenImage* const title_screens[] = {&image_title_0, &image_title_1, &image_title_2};

TEST(TitleScreens, HoldTheMenuAsTheMenuWritesIt) {
  const char* const menu[3] = {
      " .artist%applicationform.                                         .apply. ",
      " .some%interesting%crap%about%a%zumbletrovskaquinoperlatz.         .crap. ",
      " .exit%tha%kwz!zedizevazudovudedoze.                               .exit. ",
  };
  for (const ScreenImage* image : title_screens) {
    SCOPED_TRACE(image->name);
    for (int item = 0; item < 3; ++item) {
      const int row = 22 + item;
      EXPECT_EQ(text_at(*image, row, 4, 77), menu[item]) << "row " << row;
      // Item 1 highlighted, the others in cyan, all on black.
      const uint8_t attribute = item == 0 ? 0x0B : 0x03;
      for (int column = 4; column <= 77; ++column)
        EXPECT_EQ(attribute_at(*image, column, row), attribute) << "column " << column << ", row " << row;
    }
  }
}

TEST(TitleScreens, ShowTitleAndVersionAtTheTop) {
  for (const ScreenImage* image : title_screens) {
    SCOPED_TRACE(image->name);
    bool found = false;
    for (int row = 1; row <= 3 && !found; ++row) {
      const size_t at = text_at(*image, row, 1, 80).find("zedizevazudovudedoze v1.2");
      if (at == std::string::npos) continue;
      found = true;
      for (int column = static_cast<int>(at) + 1; column <= static_cast<int>(at) + 25; ++column) {
        if (glyph_at(*image, column, row) == ' ') continue;
        EXPECT_TRUE(visible_at(*image, column, row)) << "column " << column << ", row " << row;
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST(ExitScreen, HasCreditsOnRows22And23AndNothingBelow) {
  for (int row = 22; row <= 23; ++row) {
    int shown = 0;
    for (int column = 1; column <= 80; ++column)
      shown += !blank_at(image_exit, column, row) && visible_at(image_exit, column, row);
    EXPECT_GT(shown, 10) << "row " << row;
  }
  for (int row = 24; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      EXPECT_TRUE(blank_at(image_exit, column, row)) << "column " << column << ", row " << row;
}

TEST(AfterSaveScreens, NameTheFileAndLeaveThePromptCellsBlank) {
  for (const ScreenImage* image : {&image_after_save_0, &image_after_save_1, &image_after_save_2}) {
    SCOPED_TRACE(image->name);
    int shown = 0;
    for (int row = 1; row <= 25; ++row) {
      const size_t at = text_at(*image, row, 1, 80).find("XX-APPLY.KWZ");
      if (at == std::string::npos) continue;
      bool visible = true;
      for (int column = static_cast<int>(at) + 1; column <= static_cast<int>(at) + 12; ++column)
        visible = visible && visible_at(*image, column, row);
      shown += visible;
    }
    EXPECT_GE(shown, 1) << "no readable XX-APPLY.KWZ";
    // "Crash a key" is animated over these cells; whatever is there would show between frames.
    for (int column = 69; column <= 79; ++column)
      EXPECT_TRUE(blank_at(*image, column, 24)) << "column " << column << ", row 24";
  }
}

}  // namespace
