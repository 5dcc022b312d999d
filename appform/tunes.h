// appform's three tunes, compiled from tunes/*.tune by tools/tune_compiler, and its choice of
// one of them at each start.
#pragma once
#include "music/music.h"

extern const HscModule appform_tune_0;
extern const HscModule appform_tune_1;
extern const HscModule appform_tune_2;

// One of the three, drawn afresh at each start from the time of day, starts playing.
void start_random_tune();
