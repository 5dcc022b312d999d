// The request form: 22 states over the request form screen, each a field of the field editor
// or one of the two list pages, run until a save or an abort is asked for. The writer's field
// is there only while the literature box is ticked and the coder's only for the intro text: a
// move in either direction passes over a field whose condition does not hold.
#include "console/console.h"
#include "forms/caller_handle.h"
#include "forms/field_editor.h"
#include "reqform/reqform.h"

const char* const intro_text = "a C00L aNZi-iNTRo!";

bool lit_ticked() { return kstr_equals(request_answers.lit, "!"); }
bool intro_chosen() { return kstr_equals(request_answers.anzi_sort, intro_text); }

namespace {

constexpr int16_t state_count = 22;
constexpr int16_t type_list_state = 5;
constexpr int16_t material_boxes_state = 6;
constexpr int16_t writer_state = 8;
constexpr int16_t coder_state = 9;

// A text field: where its frame stands and how many characters it takes. The list pages'
// states have no field.
struct RequestField {
  KString* answer;
  int16_t column;
  int16_t row;
  int16_t width;
};

constexpr RequestField no_field{nullptr, 0, 0, 0};

constexpr RequestField comment_field(int n) {
  return RequestField{&request_answers.comments[n - 1], 42, static_cast<int16_t>(11 + n), 34};
}

// State 1 first.
const RequestField request_fields[state_count] = {
    {&request_answers.handle, 18, 4, 18},
    {&request_answers.board_name, 18, 5, 18},
    {&request_answers.board_number, 18, 6, 18},
    {&request_answers.phone_number, 18, 7, 18},
    no_field,
    no_field,
    {&request_answers.artist, 20, 20, 17},
    {&request_answers.writer, 20, 21, 17},
    {&request_answers.coder, 20, 22, 17},
    {&request_answers.anzi_length, 20, 23, 3},
    comment_field(1),
    comment_field(2),
    comment_field(3),
    comment_field(4),
    comment_field(5),
    comment_field(6),
    comment_field(7),
    comment_field(8),
    comment_field(9),
    comment_field(10),
    comment_field(11),
    comment_field(12),
};

// The text answers that every form starts without; the two type answers are not among them,
// since the form runs once and they start empty with the program.
KString* const cleared_at_start[] = {
    &request_answers.handle, &request_answers.board_name, &request_answers.board_number,
    &request_answers.phone_number, &request_answers.artist, &request_answers.writer,
    &request_answers.coder, &request_answers.anzi_length,
};

// The neighbour of a state in one direction, the list wrapping at both ends.
int16_t neighbour(int16_t state, bool back) {
  if (back) return state == 1 ? state_count : static_cast<int16_t>(state - 1);
  return static_cast<int16_t>(state == state_count ? 1 : state + 1);
}

void run_field_state(const RequestField& field) {
  KString& answer = *field.answer;
  answer = edit_field(field.column, field.row, field.width, answer);
  const FieldExit exit = exit_of(answer);
  if (exit == FieldExit::save) navigation.save_requested = true;
  if (exit == FieldExit::abort) navigation.abort_requested = true;
  navigation.form_state =
      request_transition(navigation.form_state, exit == FieldExit::back, lit_ticked(), intro_chosen());
  drop_exit_tail(answer, exit);
}

void run_state(int16_t state) {
  if (state == type_list_state) run_type_list();
  else if (state == material_boxes_state) run_material_boxes();
  else run_field_state(request_fields[state - 1]);
}

}  // namespace

int16_t request_transition(int16_t state, bool back, bool lit_is_ticked, bool intro_is_chosen) {
  const auto skipped = [&](int16_t s) {
    return (s == writer_state && !lit_is_ticked) || (s == coder_state && !intro_is_chosen);
  };
  int16_t to = neighbour(state, back);
  while (skipped(to)) to = neighbour(to, back);
  return to;
}

void run_request_form() {
  request_answers.logo = kstr(" ");
  request_answers.drawing = kstr(" ");
  request_answers.lit = kstr(" ");
  request_answers.ascii = kstr(" ");
  navigation.save_requested = false;
  navigation.abort_requested = false;
  navigation.form_state = 1;
  for (KString* answer : cleared_at_start) kstr_clear(*answer);
  for (KString& comment : request_answers.comments) kstr_clear(comment);
  // A caller known to the run (a board's door) finds the handle filled with the alias.
  request_answers.handle = caller_handle(request_fields[0].width);
  navigation.list_choice = 1;
  navigation.box_cursor = 1;

  do {
    run_state(navigation.form_state);
  } while (!navigation.save_requested && !navigation.abort_requested);

  if (navigation.save_requested) {
    write_request_file();
    play_closing_scroll();
  }
}
