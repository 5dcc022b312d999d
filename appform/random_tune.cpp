// appform's tune is drawn afresh at each start, seeded from the time of day.
#include "appform/tunes.h"
#include "console/console.h"

void start_random_tune() {
  static const HscModule* const tunes[3] = {&appform_tune_0, &appform_tune_1, &appform_tune_2};
  randomize();
  music_start(*tunes[random_below(3)]);
}
