// The escape sequences that terminals send for the keys of a PC keyboard, as one table: xterm
// and its kin (gnome-terminal, konsole, tmux, screen), the VT220, the Linux console, rxvt, and
// the ANSI-BBS terminals of board callers (SyncTERM, NetRunner). The decoder splits a sequence
// into its introducer, first number, modifier and final byte; this says which key that is.
#pragma once

#include "machine/pc_keys.h"

enum class Introducer {
  csi,           // ESC [
  ss3,           // ESC O
  linux_console  // ESC [ [ (the console's F1..F5)
};

// The host key a sequence stands for: number is its first parameter (0 when there is none),
// modifier the xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8; 0 or 1 for none).
// False for a sequence that is no key of a PC keyboard.
bool host_key_of_sequence(Introducer introducer, int number, int modifier, char final_byte,
                          HostKey* out);
