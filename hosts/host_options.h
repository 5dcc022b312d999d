// The settings of a run that the hosts read: which host, and the options of the headless,
// terminal and window hosts. No setting changes what the program logic does.
#pragma once
#include <cstdint>
#include <string>

#include "machine/clock.h"

enum class BackendKind { automatic, headless, terminal, window };

struct Options {
  BackendKind backend = BackendKind::automatic;
  // headless
  std::string keys;
  bool keys_from_file = false;  // keys holds a keys file's content
  bool clock_given = false;
  DateTime clock{};
  std::string screen_out;
  std::string state_out;
  std::string wav;
  int64_t idle_limit_ms = 60000;
  // terminal and window
  bool mute = false;
  bool cp437_charset = false;  // --charset=cp437
  int colors = 0;              // --colors: 16, 256 or 24 (bit); 0 = as the terminal says
  bool aspect = false;         // --aspect
  int scale = 0;               // --scale: the window's whole factor at start; 0 = the largest that fits
  bool help = false;
  bool version = false;
};
