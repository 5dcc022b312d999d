// reqform's tune, compiled from tunes/reqform.tune by tools/tune_compiler.
#pragma once
#include "music/music.h"

extern const HscModule reqform_tune;
