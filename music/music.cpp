// Music control as the programs call it. For now the calls are recorded only; the replay
// itself plugs in behind these three operations.
#include "music/music.h"

#include "platform/record.h"

void music_start(const HscModule& module) { record_music("start", module.number); }
void music_fade() { record_music("fade", -1); }
void music_stop() { record_music("stop", -1); }
