// Key scripts: the keys a headless run types, as text. Printable ASCII stands for itself,
// named keys go in angle brackets (<Enter>, <F10>, <C-a>, <x:HH>, <scan:HH>, <lt> ...), and
// <wait:MS> / <at:MS> time the key after them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/pc.h"

struct ScriptKey {
  Keystroke key;
  bool is_break;     // Ctrl+Break: the keyboard's (0, 0) and a break press
  int64_t wait_ms;   // added to the due time
  int64_t at_ms;     // due at this time since the start, or -1
};

// A number of milliseconds: 1 to 9 decimal digits.
bool parse_milliseconds(const std::string& text, int64_t* value);

// Parses a script. In a keys file (from_file) line ends are ignored. On failure returns
// false with a message naming the bad token and where it stands.
bool parse_key_script(const std::string& text, bool from_file, std::vector<ScriptKey>* out,
                      std::string* error);
