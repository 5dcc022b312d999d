// appform's main routine: start-up in its fixed order (console, break check off, cursor
// hidden, palette read, tune started, palette kept, fade out, a title screen faded in), the
// menu, and the end.
#include "appform/appform.h"
#include "console/console.h"
#include "console/fader.h"
#include "appform/tunes.h"

void appform_main() {
  console_init();
  console.break_check = false;
  hide_cursor();
  read_palette();
  start_random_tune();
  keep_saved_palette();
  fade_out();
  show_random_title();
  fade_to(saved_palette, 1);
  run_title_menu();
}
