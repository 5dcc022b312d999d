// The one table from host keys to what a PC keyboard's BIOS delivers: a (character, scan code)
// pair, with 0 as the character for keys that have none (arrows, F-keys, Alt+letter). The
// terminal's byte decoder, the window's key map and the key script all describe a key as a
// HostKey and ask here; the script also takes its names of the named keys from here.
#pragma once
#include <cstdint>
#include <string>

#include "machine/pc.h"

// The keys of the PC keyboard known by name rather than by the character they type.
enum class NamedKey {
  none, enter, tab, backspace, escape, up, down, left, right, home, end, page_up, page_down,
  insert, del, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, pause
};

struct HostKey {
  char32_t character = 0;  // a typed character (Unicode), or 0 for a named key
  NamedKey key = NamedKey::none;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The PC keystroke for a host key; false when a PC keyboard has none (a character outside
// code page 437, say). Ctrl+Pause is Ctrl+Break: (0, 0), and *is_break is set.
bool pc_keystroke(const HostKey& key, Keystroke* out, bool* is_break);

// A named key's name in a key script ("Enter", "BS", "PgUp", "F10"); nullptr for none and
// for Pause (a script's <Break> is Ctrl+Pause).
const char* named_key_name(NamedKey key);
// The named key a script name stands for (case matters), or NamedKey::none.
NamedKey named_key_of_name(const std::string& name);
