// The HSC replay routine (MusicPlayer): plays an HSC-Tracker module held in place, one step per
// timer tick, by writing the OPL2's registers. This is the replay's own state and its steps;
// the commands that the programs call, with their locking and the tick hand-over, are in
// music.cpp. It plays the tracker's notes and effects as the tracker does, and adds the fade.
#pragma once
#include <cstdint>

#include "music/hsc_layout.h"
#include "music/music.h"

constexpr int fade_level_max = 63;

struct ReplayChannel {
  uint8_t instrument;  // the instrument last loaded into the channel
  int8_t slide;        // the manual slide added to the F-number since the last note
  uint16_t freq;       // the F-number sounding, slides included
  uint8_t key_block;   // register B0 as the replay keeps it: key-on, block, F-number high bits
};

struct MusicPlayer {
  const HscModule* module;
  bool running;
  bool fading;     // set by the fade command; the tick reads it
  int fade_level;  // 0 (full volume) .. 63 (the chip's lowest level)
  int speed;       // ticks per row
  int ticks_left;  // ticks until the next row is played
  int position;    // in the order list
  int row;
  bool pattern_break;
  bool six_voice;  // the rhythm mode of channels 6..8
  uint8_t rhythm;  // register BD as the replay keeps it
  int fade_in;     // the tracker's fade-in effect, counting down per row
  ReplayChannel channels[hsc_channels];
  uint8_t levels[0x16];  // the level registers 0x40..0x55 as the tune sets them, before the fade
};

extern MusicPlayer music_player;

// The chip reset and set up, instruments 0..8 into channels 0..8, play from position 0, row 0,
// speed 2, full volume. Does not stop a replay or take the tick: the commands do that.
void replay_start(const HscModule& module);

// One timer tick: the fade moves on, and the next row plays when it is due.
void replay_tick();

// From the next tick on, the fade level rises to 63.
void replay_fade();

// All nine channels keyed off with the fastest release; the replay counts as stopped.
void replay_silence();
