// The tunes built into the programs: three for appform, one for reqform.
#pragma once
#include "music/music.h"

extern const HscModule appform_tune_0;
extern const HscModule appform_tune_1;
extern const HscModule appform_tune_2;
extern const HscModule reqform_tune;
