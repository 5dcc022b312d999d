// The application form run headless from the menu: every state's next and back with the board
// question answered "y", "Y", "n" and left empty; a whole application typed and saved; save in
// the middle of a field; abort; and a second start of the form that finds every answer blank.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "appform/application_form.h"
#include "appform_run.h"
#include "application_file_expected.h"
#include "machine/pc.h"
#include "machine/record.h"

namespace {

// The answers in state order, and the form's next and back columns as the form's table has
// them (0: decided by the board question).
KString ApplicationAnswers::*const answer_of_state[24] = {
    nullptr,
    &ApplicationAnswers::handle,           &ApplicationAnswers::abbreviation,
    &ApplicationAnswers::real_name,        &ApplicationAnswers::street,
    &ApplicationAnswers::zip_and_state,    &ApplicationAnswers::country,
    &ApplicationAnswers::phone_number,     &ApplicationAnswers::age,
    &ApplicationAnswers::sex,              &ApplicationAnswers::artist,
    &ApplicationAnswers::coder,            &ApplicationAnswers::writer,
    &ApplicationAnswers::vga_artist,       &ApplicationAnswers::diztside,
    &ApplicationAnswers::headquarter,      &ApplicationAnswers::modem_speed,
    &ApplicationAnswers::years_of_bbsing,  &ApplicationAnswers::has_board,
    &ApplicationAnswers::board_name,       &ApplicationAnswers::board_number,
    &ApplicationAnswers::board_reference_1, &ApplicationAnswers::board_reference_2,
    &ApplicationAnswers::board_reference_3,
};
const int next_column[24] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 20, 21, 22, 23, 1};
const int back_column[24] = {0, 23, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 21, 22};

int next_of(int state, bool has_board) {
  if (state == 18) return has_board ? 19 : 21;
  return next_column[state];
}
int back_of(int state, bool has_board) {
  if (state == 21) return has_board ? 20 : 18;
  return back_column[state];
}

// The field the form was in when Esc ended it: the one answer that kept the abort tail, or for
// the two choice fields (whose answers become words) the state the abort left behind.
using ApplicationForm = OwnFolderTest;

int aborted_state() {
  int found = 0;
  for (int s = 1; s <= 23; ++s) {
    const std::string a = text_of(application_answers.*answer_of_state[s]);
    if (a.size() >= 3 && a.compare(a.size() - 3, 3, "\x1b[a") == 0) found = found ? -1 : s;
  }
  if (found != 0) return found;
  if (form_state == 10) return 9;
  if (form_state == 21) return 18;
  return 0;
}

TEST_F(ApplicationForm, EveryStateGoesToItsNextAndBackState) {
  for (const char* board : {"y", "Y", "n", ""}) {
    const bool has_board = board[0] == 'y' || board[0] == 'Y';
    for (int state = 1; state <= 23; ++state) {
      if (!has_board && (state == 19 || state == 20)) continue;  // skipped both ways
      for (const bool back : {false, true}) {
        // Up four times from the handle reaches the board question (the reference's back
        // goes there while the question is unanswered); answer it and walk on.
        std::string keys = "<Enter><Up><Up><Up><Up>" + std::string(board) + "<Enter>";
        int at = next_of(18, has_board);
        while (at != state) {
          keys += "<Enter>";
          at = next_of(at, has_board);
        }
        keys += back ? "<Up>" : "<Enter>";
        keys += "<Esc>";
        const RunResult result = run_appform(keys);
        const int expected = back ? back_of(state, has_board) : next_of(state, has_board);
        EXPECT_EQ(result.end, RunEnd::idle_limit);
        EXPECT_TRUE(abort_requested);
        EXPECT_EQ(aborted_state(), expected)
            << "board \"" << board << "\", " << (back ? "back" : "next") << " from state " << state;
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
  ASSERT_EQ(run_record.screen_count, 3);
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
