// The material check boxes (form state 6): logo, drawing, literature and ascii on rows 15 to
// 18, a light red marker moved with Up and Down and a box ticked or unticked with Space. The
// marker is always drawn from the box's stored value, so moving shows every box as it stands.
#include "console/console.h"
#include "reqform/page_keys.h"
#include "reqform/reqform.h"

namespace {

constexpr int16_t box_count = 4;

KString* const boxes[box_count] = {&request_answers.logo, &request_answers.drawing,
                                   &request_answers.lit, &request_answers.ascii};

uint8_t box_row(int16_t box) { return static_cast<uint8_t>(14 + box); }

void draw_box(int16_t box, uint8_t colour) {
  set_text_color(colour);
  goto_xy(2, box_row(box));
  write_text("%");
  write_text(*boxes[box - 1]);
  write_text("%");
}

void move_cursor(int16_t to) {
  const int16_t left = navigation.box_cursor;
  navigation.box_cursor = to;
  draw_box(to, marker_marked_colour);
  draw_box(left, marker_plain_colour);
}

void toggle_marked_box() {
  KString& box = *boxes[navigation.box_cursor - 1];
  set_text_color(marker_marked_colour);
  goto_xy(3, box_row(navigation.box_cursor));
  const char* const value = kstr_equals(box, " ") ? "!" : " ";
  write_text(value);
  box = kstr(value);
}

}  // namespace

void run_material_boxes() {
  draw_box(navigation.box_cursor, marker_marked_colour);
  do {
    flush_keyboard();
    navigation.last_key = read_key();
    if (navigation.last_key == page_key_down) move_cursor(static_cast<int16_t>(navigation.box_cursor % box_count + 1));
    else if (navigation.last_key == page_key_up)
      move_cursor(static_cast<int16_t>((navigation.box_cursor + box_count - 2) % box_count + 1));
    else if (navigation.last_key == page_key_space) toggle_marked_box();
  } while (!leaves_page(navigation.last_key));

  draw_box(navigation.box_cursor, marker_plain_colour);
  navigation.form_state = navigation.last_key == page_key_shift_tab ? 5 : 7;
  if (navigation.last_key == page_key_esc) navigation.abort_requested = true;
  if (navigation.last_key == page_key_f10) navigation.save_requested = true;
}
