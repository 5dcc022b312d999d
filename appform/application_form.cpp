// The application form: a loop over 23 field states, each one call of the field editor whose
// exit tail picks the next state or ends the form by save or abort. Whether the applicant has
// a board opens or skips the board's name and number, going forwards and backwards alike.
#include "appform/application_form.h"

#include "appform/appform.h"
#include "forms/caller_handle.h"
#include "forms/field_editor.h"

ApplicationAnswers application_answers;
int16_t form_state = 1;
bool save_requested = false;
bool abort_requested = false;

namespace {

constexpr int16_t board_question = 18;
constexpr int16_t first_board_reference = 21;

}  // namespace

// The states in order: answer, column, row, width, next, back. The board question's next and
// the first reference's back are decided by the answer to the question.
const FormField form_fields[form_field_count] = {
    {&ApplicationAnswers::handle, 24, 5, 21, 2, 23},
    {&ApplicationAnswers::abbreviation, 24, 6, 2, 3, 1},
    {&ApplicationAnswers::real_name, 24, 7, 21, 4, 2},
    {&ApplicationAnswers::street, 24, 8, 21, 5, 3},
    {&ApplicationAnswers::zip_and_state, 24, 9, 21, 6, 4},
    {&ApplicationAnswers::country, 24, 10, 21, 7, 5},
    {&ApplicationAnswers::phone_number, 24, 11, 21, 8, 6},
    {&ApplicationAnswers::age, 10, 12, 2, 9, 7},
    {&ApplicationAnswers::sex, 43, 12, 1, 10, 8},
    {&ApplicationAnswers::artist, 17, 15, 1, 11, 9},
    {&ApplicationAnswers::coder, 17, 16, 1, 12, 10},
    {&ApplicationAnswers::writer, 17, 17, 1, 13, 11},
    {&ApplicationAnswers::vga_artist, 17, 18, 1, 14, 12},
    {&ApplicationAnswers::diztside, 17, 19, 1, 15, 13},
    {&ApplicationAnswers::headquarter, 17, 20, 1, 16, 14},
    {&ApplicationAnswers::modem_speed, 50, 14, 5, 17, 15},
    {&ApplicationAnswers::years_of_bbsing, 75, 14, 2, 18, 16},
    {&ApplicationAnswers::has_board, 68, 15, 1, 0, 17},
    {&ApplicationAnswers::board_name, 45, 16, 32, 20, 18},
    {&ApplicationAnswers::board_number, 45, 17, 32, 21, 19},
    {&ApplicationAnswers::board_reference_1, 45, 18, 32, 22, 0},
    {&ApplicationAnswers::board_reference_2, 45, 19, 32, 23, 21},
    {&ApplicationAnswers::board_reference_3, 45, 20, 32, 1, 22},
};

namespace {

void run_form_step() {
  const FormField& field = form_fields[form_state - 1];
  KString& answer = application_answers.*field.answer;
  answer = edit_field(field.column, field.row, field.width, answer);
  const FieldExit exit = exit_of(answer);
  if (exit == FieldExit::save) save_requested = true;
  if (exit == FieldExit::abort) abort_requested = true;

  int16_t next = field.next;
  int16_t previous = field.back;
  // The question decides on the answer as the editor gave it back, the reference on the
  // answer stored before.
  if (form_state == board_question) next = kstr_equals(answer, "y") ? 19 : 21;
  if (form_state == first_board_reference) previous = kstr_equals(application_answers.has_board, "y") ? 20 : 18;
  form_state = exit == FieldExit::back ? previous : next;
  drop_exit_tail(answer, exit);
}

}  // namespace

void application_form_reset() {
  application_answers = ApplicationAnswers{};
  form_state = 1;
  save_requested = false;
  abort_requested = false;
}

void run_application_form() {
  application_form_reset();
  // A caller known to the run (a board's door) finds the handle filled with the alias.
  application_answers.handle = caller_handle(form_fields[0].width);
  while (!save_requested && !abort_requested) run_form_step();

  application_answers.sex = kstr(kstr_equals(application_answers.sex, "m") ? "male" : "female?!");
  application_answers.has_board = kstr(kstr_equals(application_answers.has_board, "y") ? "yep" : "nopez");

  if (save_requested) {
    write_application_file();
    run_after_save();
  }
}
