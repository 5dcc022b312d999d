// Stand-ins until the tune sources are compiled by the build.
#include "music/tunes.h"

const HscModule appform_tune_0 = {nullptr, 0, 0, "appform_0"};
const HscModule appform_tune_1 = {nullptr, 0, 1, "appform_1"};
const HscModule appform_tune_2 = {nullptr, 0, 2, "appform_2"};
const HscModule reqform_tune = {nullptr, 0, 0, "reqform"};
