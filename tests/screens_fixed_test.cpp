// The fixed cells of the stored form screens and the info page: the empty field frames that
// the field editor draws over, the labels in front of them, titles, help lines and markers.
// The art around them is free and not looked at here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/screen_image.h"

extern const ScreenImage image_form;
extern const ScreenImage image_request_form;
extern const PageImage image_info_page;

namespace {

constexpr uint8_t frame_attribute = 0x04;  // red on black, as the editor expects to find it

// The glyphs of one row (1-based) as a string of code page 437 codes.
std::string row_text(const uint8_t* cells, int row) {
  std::string text(screen_columns, ' ');
  for (int column = 0; column < screen_columns; ++column)
    text[column] = static_cast<char>(cells[((row - 1) * screen_columns + column) * 2]);
  return text;
}

uint8_t attribute_at(const uint8_t* cells, int column, int row) {
  return cells[((row - 1) * screen_columns + (column - 1)) * 2 + 1];
}

// A cell that shows nothing: a space or code 0 on a black background.
bool blank_at(const uint8_t* cells, int column, int row) {
  const uint8_t glyph = cells[((row - 1) * screen_columns + (column - 1)) * 2];
  return (glyph == ' ' || glyph == 0) && (attribute_at(cells, column, row) & 0x70) == 0;
}

struct Field {
  int column, row, width;
  std::string label;  // what the text right before the frame ends with
};

// The frame ".:" + one "." per input cell + ":." in red on black, and its label standing right
// before it (one blank between is allowed).
void expect_field(const uint8_t* cells, const Field& field) {
  SCOPED_TRACE("field at column " + std::to_string(field.column) + ", row " +
               std::to_string(field.row) + " (" + field.label + ")");
  const std::string frame = ".:" + std::string(field.width, '.') + ":.";
  ASSERT_LE(field.column + static_cast<int>(frame.size()) - 1, screen_columns);
  const std::string row = row_text(cells, field.row);
  EXPECT_EQ(row.substr(field.column - 1, frame.size()), frame);
  for (int i = 0; i < static_cast<int>(frame.size()); ++i)
    EXPECT_EQ(attribute_at(cells, field.column + i, field.row), frame_attribute)
        << "column " << field.column + i;

  std::string before = row.substr(0, field.column - 1);
  if (!before.empty() && before.back() == ' ') before.pop_back();
  ASSERT_GE(before.size(), field.label.size());
  EXPECT_EQ(before.substr(before.size() - field.label.size()), field.label);
}

// Where text starts in a row, 1-based, or 0 when the row does not hold it.
int column_of(const uint8_t* cells, int row, const std::string& text) {
  const size_t at = row_text(cells, row).find(text);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

const char* const help_line = ".prezz$ESC$to.abort.or$F1o$to.save.thiz.form.";

TEST(FormScreen, EveryFieldHasItsFrameAndLabel) {
  const Field fields[] = {
      {24, 5, 21, "your.handle$"},      {24, 6, 2, "abbreviation$"},
      {24, 7, 21, "real.name$"},        {24, 8, 21, "addrezz$"},
      {24, 9, 21, "zippy.and.staty$"},  {24, 10, 21, "country$"},
      {24, 11, 21, "your.phonenumber$"}, {10, 12, 2, "your.age"},
      {43, 12, 1, "your.sex.!m%f!"},    {17, 15, 1, "anzi.artizt$"},
      {17, 16, 1, "coder$"},            {17, 17, 1, "writer$"},
      {17, 18, 1, "vga.artist$"},       {17, 19, 1, "diztroside$"},
      {17, 20, 1, "headquarter$"},      {50, 14, 5, "modemspeed$"},
      {75, 14, 2, "yearz.of.bbsing"},   {68, 15, 1, "do.you.have.a.board$!y%n!"},
      {45, 16, 32, "name.of.your.board$"}, {45, 17, 32, "numba.of.your.board"},
      {45, 18, 32, "board.reference.%1%"}, {45, 19, 32, "board.reference.%2%"},
      {45, 20, 32, "board.reference.%3%"},
  };
  for (const Field& field : fields) expect_field(image_form.cells, field);
}

TEST(FormScreen, TitleRolesLineAndHelpLine) {
  EXPECT_NE(column_of(image_form.cells, 2, ".. applicationform .."), 0);
  EXPECT_NE(column_of(image_form.cells, 23, help_line), 0);
  const std::string roles = "what.do.you.wanna.become$ !x%o!";
  const int roles_column = column_of(image_form.cells, 14, roles);
  const int speed_column = column_of(image_form.cells, 14, "modemspeed$");
  ASSERT_NE(roles_column, 0);
  ASSERT_NE(speed_column, 0);
  EXPECT_LT(roles_column + static_cast<int>(roles.size()), speed_column);
}

TEST(RequestFormScreen, EveryFieldHasItsFrameAndLabel) {
  const Field fields[] = {
      {18, 4, 18, "your.handle"},         {18, 5, 18, "your.board"},
      {18, 6, 18, "your.boardnumba"},     {18, 7, 18, "your.voicenumba"},
      {20, 20, 17, "preferable.artist"},  {20, 21, 17, "preferable.litman"},
      {20, 22, 17, "preferable.coder"},   {20, 23, 3, "maximum.length"},
  };
  for (const Field& field : fields) expect_field(image_request_form.cells, field);

  // The comment lines and the free-text row of the type list have no label of their own.
  for (int row = 12; row <= 23; ++row)
    expect_field(image_request_form.cells, {42, row, 34, ""});
  expect_field(image_request_form.cells, {6, 13, 18, ""});
  const int heading = column_of(image_request_form.cells, 11, "info.that.must.be");
  ASSERT_NE(heading, 0);
  EXPECT_GT(column_of(image_request_form.cells, 11, "on.anzi"), heading);
}

TEST(RequestFormScreen, TypeListAndCheckBoxes) {
  const struct {
    int row;
    const char* label;
  } rows[] = {
      {9, "an.big.login"}, {10, "advertizemente"}, {11, "executable.ansi%bbs-add"},
      {12, "mainmenu"},    {13, nullptr},          {15, "logo"},
      {16, "drawing"},     {17, "literature"},     {18, "ascii"},
  };
  for (const auto& entry : rows) {
    SCOPED_TRACE("row " + std::to_string(entry.row));
    const std::string row = row_text(image_request_form.cells, entry.row);
    EXPECT_EQ(row.substr(1, 3), "% %");
    for (int column = 2; column <= 4; ++column)
      EXPECT_EQ(attribute_at(image_request_form.cells, column, entry.row), frame_attribute);
    if (entry.label != nullptr) {
      const std::string label = entry.label;
      EXPECT_EQ(row.substr(5, label.size()), label);
    }
  }
}

TEST(RequestFormScreen, TitleSeparatorsAndHelpLine) {
  const uint8_t* cells = image_request_form.cells;
  EXPECT_EQ(row_text(cells, 1).substr(31, 17), ".. requestform ..");

  // The separators are lines of box-drawing characters (with their shade and dot accents);
  // the one on row 24 stops at column 79, the one on row 2 may leave its end cells blank.
  auto line_glyph = [](uint8_t glyph) {
    return (glyph >= 0xB0 && glyph <= 0xDF) || glyph == 0xFA || glyph == 0xF9 ||
           glyph == 0xFE || glyph == '-';
  };
  const std::string row_2 = row_text(cells, 2), row_24 = row_text(cells, 24);
  for (int column = 2; column <= 79; ++column)
    EXPECT_TRUE(line_glyph(row_2[column - 1])) << "row 2, column " << column;
  for (int column = 1; column <= 79; ++column)
    EXPECT_TRUE(line_glyph(row_24[column - 1])) << "row 24, column " << column;
  EXPECT_TRUE(blank_at(cells, 80, 24));
  EXPECT_TRUE(blank_at(cells, 80, 25));

  const int help = column_of(cells, 25, help_line);
  ASSERT_NE(help, 0);
  EXPECT_LT(help + static_cast<int>(std::string(help_line).size()) - 1, 80);
}

TEST(InfoPage, FirstTwoAndLastFourRowsAreBlank) {
  for (int row : {1, 2, 97, 98, 99, 100})
    for (int column = 1; column <= screen_columns; ++column)
      EXPECT_TRUE(blank_at(image_info_page.cells, column, row))
          << "row " << row << ", column " << column;
}

}  // namespace
