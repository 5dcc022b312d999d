// reqform's main routine: the boot text, the request form faded in and run once, then the
// same ending whether the form was saved or aborted: the music faded, a closing art screen
// drawn at random and faded in, the music stopped and the cursor given back on row 21.
#include "console/console.h"
#include "console/fader.h"
#include "music/music.h"
#include "reqform/reqform.h"

RequestAnswers request_answers;
RequestNavigation navigation;

void reqform_reset() {
  console_reset();
  fader_reset();
  request_answers = RequestAnswers{};
  navigation = RequestNavigation{1, false, false, 1, 1, 0};
}

void show_closing_screen() {
  static const ScreenImage* const closing[3] = {&image_closing_0, &image_closing_1, &image_closing_2};
  randomize();
  show_screen(*closing[random_below(3)]);
}

void reqform_main() {
  console_init();
  console.break_check = false;
  read_palette();
  show_boot_log();
  hide_cursor();
  show_screen(image_request_form);
  fade_to(saved_palette, 1);
  flush_keyboard();  // what was typed during the boot text is not for the form
  run_request_form();
  music_fade();
  delay_ms(500);
  fade_out();
  show_closing_screen();
  fade_to(saved_palette, 1);
  music_stop();
  flush_keyboard();  // the key that ended the closing prompt, and any typed during the fades
  goto_xy(1, 21);
  show_cursor();
}
