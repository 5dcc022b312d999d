// The application form run headless from the menu: from every field, Enter and Up with the
// board question answered "y", "Y", "n" and left empty, checked on the screen against the
// fields' places; a whole application typed and saved; save in the middle of a field; abort;
// and a second start of the form that finds every answer blank.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "appform/application_form.h"
#include "appform_run.h"
#include "application_file_expected.h"
#include "machine/pc.h"
#include "machine/record.h"

namespace {

using ApplicationForm = OwnFolderTest;

// The fields as the form screen shows them, in the order the form lists them: the column of
// each frame's opening ".:" and its row. The first input cell is two columns on.
struct FieldPlace {
  int column;
  int row;
};
constexpr int field_count = 23;
const FieldPlace field_places[field_count + 1] = {
    {},                                                            // (fields count from 1)
    {24, 5},  {24, 6},  {24, 7},  {24, 8},  {24, 9},  {24, 10}, {24, 11},  // handle .. phone
    {10, 12}, {43, 12},                                            // age, sex
    {17, 15}, {17, 16}, {17, 17}, {17, 18}, {17, 19}, {17, 20},    // the six roles
    {50, 14}, {75, 14}, {68, 15},                                  // modem, years, board?
    {45, 16}, {45, 17},                                            // board name, number
    {45, 18}, {45, 19}, {45, 20},                                  // the three references
};
constexpr int board_question = 18;

// The walk a user sees: Enter goes to the field after, Up to the one before, around the list
// at both ends; the board's name and number (19, 20) are passed over both ways unless the
// board question holds "y".
int walk(int field, bool forwards, bool has_board) {
  do {
    field = forwards ? field % field_count + 1 : (field + field_count - 2) % field_count + 1;
  } while (!has_board && (field == 19 || field == 20));
  return field;
}

// The field whose first input cell shows the marker, or 0 when none or more than one does.
int field_showing(uint8_t marker) {
  int found = 0;
  for (int f = 1; f <= field_count; ++f) {
    const int cell = (field_places[f].row - 1) * 80 + field_places[f].column + 1;
    if (pc.text_memory[cell * 2] == marker) found = found == 0 ? f : -1;
  }
  return found < 0 ? 0 : found;
}

TEST_F(ApplicationForm, EnterAndUpWalkTheFieldsInTheOrderOfTheScreen) {
  for (const char* board : {"y", "Y", "n", ""}) {
    const bool has_board = board[0] == 'y' || board[0] == 'Y';
    for (int field = 1; field <= field_count; ++field) {
      if (!has_board && (field == 19 || field == 20)) continue;  // never reached
      for (const bool forwards : {true, false}) {
        // Up from the handle reaches the board question (the board is unanswered yet); it
        // is answered there, and the walk goes on to the field, then one step more, where a
        // "q" is typed and the run left waiting.
        std::string keys = "<Enter>";
        int at = 1;
        while (at != board_question) {
          keys += "<Up>";
          at = walk(at, false, false);
        }
        keys += std::string(board) + "<Enter>";
        at = walk(at, true, has_board);
        while (at != field) {
          keys += "<Enter>";
          at = walk(at, true, has_board);
        }
        keys += forwards ? "<Enter>q" : "<Up>q";
        const RunResult result = run_appform(keys);
        EXPECT_EQ(result.end, RunEnd::idle_limit);
        EXPECT_EQ(field_showing('q'), walk(field, forwards, has_board))
            << "board \"" << board << "\", " << (forwards ? "Enter" : "Up") << " from field "
            << field;
      }
    }
  }
}

TEST_F(ApplicationForm, AWholeApplicationIsKeptAsTypedAndConverted) {
  const std::string keys =
      "<Enter>"
      "Grelkin<Space>Vexlor<Enter>" "GV<Tab>" "Jan<Space>Novak<Down>" "Main<Space>St.<Space>12<Enter>"
      "12345<Space>(Berlin)<Enter>" "Germany<Enter>" "+49-30/123<Enter>" "19<Enter>" "M<Enter>"
      "x<Enter>" "<Enter>" "X<Enter>" "o<Enter>" "<Enter>" "x<Enter>"
      "28800<Enter>" "3<Enter>" "Y<Enter>" "The<Space>Dark<Space>Hole<Enter>" "+49-30-555<Enter>"
      "Ref<Space>One<Enter>" "ref.two<Enter>" "REF<Space>3<F10>"
      "x<Down><Down><Enter>";
  const RunResult result = run_appform(keys);
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_EQ(result.exit_code, 0);
  WrittenAnswers w;
  w.handle = "grelkin.vexlor";
  w.abbreviation = "gv";
  w.real_name = "jan.novak";
  w.street = "main.st$.12";
  w.zip_and_state = "12345..berlin.";
  w.country = "germany";
  w.phone_number = ".49!3o!123";
  w.age = "19";
  w.sex = "male";
  w.artist = "x";
  w.coder = "o";
  w.writer = "x";
  w.vga_artist = "o";
  w.diztside = "o";
  w.headquarter = "x";
  w.modem_speed = "288oo";
  w.years_of_bbsing = "3";
  w.has_board = "yep";
  w.board_name = "the.dark.hole";
  w.board_number = ".49!3o!555";
  w.board_reference_1 = "ref.one";
  w.board_reference_2 = "ref$two";
  w.board_reference_3 = "ref.3";
  const ApplicationAnswers& a = application_answers;
  const std::pair<const KString*, const std::string*> pairs[] = {
      {&a.handle, &w.handle}, {&a.abbreviation, &w.abbreviation}, {&a.real_name, &w.real_name},
      {&a.street, &w.street}, {&a.zip_and_state, &w.zip_and_state}, {&a.country, &w.country},
      {&a.phone_number, &w.phone_number}, {&a.age, &w.age}, {&a.sex, &w.sex},
      {&a.artist, &w.artist}, {&a.coder, &w.coder}, {&a.writer, &w.writer},
      {&a.vga_artist, &w.vga_artist}, {&a.diztside, &w.diztside},
      {&a.headquarter, &w.headquarter}, {&a.modem_speed, &w.modem_speed},
      {&a.years_of_bbsing, &w.years_of_bbsing}, {&a.has_board, &w.has_board},
      {&a.board_name, &w.board_name}, {&a.board_number, &w.board_number},
      {&a.board_reference_1, &w.board_reference_1}, {&a.board_reference_2, &w.board_reference_2},
      {&a.board_reference_3, &w.board_reference_3},
  };
  for (const auto& [got, want] : pairs) EXPECT_EQ(text_of(*got), *want);
  int lines = 0;
  const std::string text = expected_text(w, &lines);
  EXPECT_EQ(lines, 35);
  EXPECT_EQ(file_bytes("gv-apply.kwz"), text + expected_tail("19960305", text.size()));
}

TEST_F(ApplicationForm, SaveInTheMiddleOfAFieldKeepsWhatWasTyped) {
  std::remove("XX-apply.kwz");
  const RunResult result = run_appform("<Enter><Down><Down><Down><Down><Down><Down>555-12<F10>x");
  EXPECT_EQ(result.end, RunEnd::idle_limit);
  EXPECT_TRUE(save_requested);
  EXPECT_EQ(text_of(application_answers.phone_number), "555!12");
  EXPECT_EQ(text_of(application_answers.sex), "female?!");
  EXPECT_EQ(text_of(application_answers.has_board), "nopez");
  EXPECT_NE(file_bytes("XX-apply.kwz").find(".phonenumber.:\x1b[36m555!12\x1b[0m:.\r\n"), std::string::npos);
}

TEST_F(ApplicationForm, AbortWritesNothingAndLeavesTheFormAsItWas) {
  std::remove("XX-apply.kwz");
  std::remove("ab-apply.kwz");
  // Abort in the abbreviation: the form returns to the menu, which fades to a title screen.
  const RunResult result = run_appform("<Enter>handle<Enter>ab<Esc>");
  EXPECT_EQ(result.end, RunEnd::idle_limit);
  EXPECT_TRUE(abort_requested);
  EXPECT_FALSE(save_requested);
  EXPECT_EQ(text_of(application_answers.abbreviation), "ab\x1b[a");
  EXPECT_FALSE(file_exists("ab-apply.kwz"));
  EXPECT_FALSE(file_exists("XX-apply.kwz"));
  ASSERT_EQ(run_record.screen_count(), 3);
  EXPECT_STREQ(run_record.screens[1].name, "form");
  EXPECT_EQ(std::string(run_record.screens[2].name).rfind("title_", 0), 0u);
  EXPECT_EQ(run_record.fades_out, 3);  // no after-save screen between form and title
}

TEST_F(ApplicationForm, EveryStartOfTheFormIsBlank) {
  // Abort once after typing, open the form again, and save at once from the handle.
  std::remove("XX-apply.kwz");
  run_appform("<Enter>first<Enter>ab<Enter>Somebody<Esc><Enter><F10>x");
  EXPECT_TRUE(save_requested);
  EXPECT_EQ(file_bytes("XX-apply.kwz"), expected_text(empty_form_answers()) +
                                            expected_tail("19960305", 1357));
  // The screen of the second form showed every frame empty again while it ran.
  EXPECT_EQ(text_of(application_answers.handle), "");
  EXPECT_EQ(text_of(application_answers.real_name), "");
}

// Runs in one process: a run that never opens the form finds none of the last run's save.
TEST_F(ApplicationForm, ARunStartsWithTheFormsRecordBlank) {
  run_appform("<Enter>handle<Enter>ab<F10>x<Down><Down><Enter>");
  ASSERT_TRUE(save_requested);
  ASSERT_EQ(text_of(application_file_name), "ab-apply.kwz");
  const RunResult result = run_appform("<Down><Down><Enter>");
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_FALSE(save_requested);
  EXPECT_FALSE(abort_requested);
  EXPECT_EQ(form_state, 1);
  EXPECT_EQ(text_of(application_answers.handle), "");
  EXPECT_EQ(text_of(application_answers.abbreviation), "");
  EXPECT_EQ(text_of(application_file_name), "");
}

TEST_F(ApplicationForm, OnlyExactlyMAndYBecomeTheirWords) {
  const struct {
    const char* sex_keys;
    const char* board_keys;
    const char* sex;
    const char* board;
  } cases[] = {{"m", "y", "male", "yep"},      {"M", "Y", "male", "yep"},
               {"f", "n", "female?!", "nopez"}, {"", "", "female?!", "nopez"},
               {"x", "<x:84>", "female?!", "nopez"}};
  for (const auto& c : cases) {
    std::string keys = "<Enter>";
    for (int i = 0; i < 8; ++i) keys += "<Enter>";
    keys += std::string(c.sex_keys) + "<Enter>";
    for (int i = 10; i < 18; ++i) keys += "<Enter>";
    keys += std::string(c.board_keys) + "<F10>x";
    run_appform(keys);
    EXPECT_EQ(text_of(application_answers.sex), c.sex) << c.sex_keys;
    EXPECT_EQ(text_of(application_answers.has_board), c.board) << c.board_keys;
  }
}

}  // namespace
