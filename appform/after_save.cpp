// After a save: one of three screens, chosen anew from the time of day, tells the applicant
// what to do with the file, and the key prompt waits. The key that ends the prompt, and any
// other typed meanwhile, is thrown away, so it never acts on the menu that follows.
#include "appform/appform.h"
#include "console/console.h"
#include "console/fader.h"
#include "forms/key_prompt.h"

const KeyPromptPlace appform_key_prompt{'C', 69, 24};

void run_after_save() {
  static const ScreenImage* const screens[3] = {&image_after_save_0, &image_after_save_1,
                                                &image_after_save_2};
  fade_out();
  randomize();
  const uint16_t n = random_below(3);
  show_screen(*screens[n]);
  fade_to(saved_palette, 1);
  key_prompt(appform_key_prompt);
  flush_keyboard();
}
