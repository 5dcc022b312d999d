// The request type list (form state 5): four fixed types and a free text on a fifth row, a
// "%!%" marker moved with Up and Down. Key codes count by their value alone, so the letters
// of the arrows' and F10's scan codes act like those keys. Keys typed ahead are thrown away
// before each read, except on the free-text row, whose field is opened at once when the
// marker arrives there from row 4 going down or from row 1 going up.
#include "console/console.h"
#include "forms/field_editor.h"
#include "reqform/page_keys.h"
#include "reqform/reqform.h"

namespace {

constexpr int16_t free_text_row = 5;

// The texts the first four rows stand for.
const char* const type_texts[4] = {
    "a LoGiNSCReeN PLeaZZzz",
    "aN aDVeRTiZeMeNT",
    intro_text,
    "WeLL, a NiCe LooKiNG MeNu",
};

void write_marker(int16_t choice, const char* marker, uint8_t colour) {
  set_text_color(colour);
  goto_xy(2, static_cast<uint8_t>(8 + choice));
  write_text(marker);
}

void move_mark(int16_t to) {
  write_marker(navigation.list_choice, "% %", marker_plain_colour);
  write_marker(to, "%!%", marker_marked_colour);
  navigation.list_choice = to;
}

// Edits the free text; its tail is taken off unless it is the abort's, which is left.
FieldExit edit_free_text() {
  request_answers.other_sort = edit_field(6, 13, 18, request_answers.other_sort);
  const FieldExit exit = exit_of(request_answers.other_sort);
  drop_exit_tail(request_answers.other_sort, exit);
  return exit;
}

}  // namespace

void run_type_list() {
  write_marker(navigation.list_choice, "%!%", marker_marked_colour);
  do {
    if (navigation.list_choice != free_text_row) flush_keyboard();
    navigation.last_key = read_key();

    if (navigation.last_key == page_key_down) {
      if (navigation.list_choice < 4) {
        move_mark(static_cast<int16_t>(navigation.list_choice + 1));
      } else if (navigation.list_choice == 4) {
        move_mark(free_text_row);
        // Entered going down, the free text's exit becomes the page's key.
        const FieldExit exit = edit_free_text();
        if (exit == FieldExit::save) navigation.last_key = page_key_f10;
        else if (exit == FieldExit::abort) navigation.last_key = page_key_esc;
        else if (exit == FieldExit::back) navigation.last_key = page_key_up;
      } else {
        move_mark(1);
      }
    }

    if (navigation.last_key == page_key_up) {
      if (navigation.list_choice > 1) {
        move_mark(static_cast<int16_t>(navigation.list_choice - 1));
      } else {
        move_mark(free_text_row);
        // Entered going up, the free text only raises the flags; the page goes on.
        const FieldExit exit = edit_free_text();
        if (exit == FieldExit::save) navigation.save_requested = true;
        if (exit == FieldExit::abort) navigation.abort_requested = true;
      }
    }
  } while (!leaves_page(navigation.last_key));

  flush_keyboard();
  navigation.form_state = navigation.last_key == page_key_shift_tab ? 4 : 6;
  if (navigation.last_key == page_key_esc) navigation.abort_requested = true;
  if (navigation.last_key == page_key_f10) navigation.save_requested = true;
  // An Esc in the free text, entered going up, left the abort's tail on it and the page went
  // on; left with a save (F10 now or earlier), the answer is written, and the tail, an exit
  // code and nothing typed, goes first.
  if (navigation.save_requested) drop_any_exit_tail(request_answers.other_sort);

  if (navigation.list_choice == free_text_row) request_answers.anzi_sort = request_answers.other_sort;
  else request_answers.anzi_sort = kstr(type_texts[navigation.list_choice - 1]);
  write_marker(navigation.list_choice, "%!%", marker_plain_colour);
}
