// Terminal input as PC keystrokes: the terminal's bytes are decoded by libtermkey (escape
// sequences, UTF-8, Esc alone told from a sequence by a short wait) into host keys, which the
// one key table turns into what a BIOS would deliver. The cursor position report that the
// back end asks for at start is picked out of the byte stream here as well.
#pragma once
#include <cstddef>
#include <string>

#include "machine/pc.h"
#include "machine/pc_keys.h"

struct TermKey;  // libtermkey's decoder

class TerminalKeys {
 public:
  // term: the terminal's name (TERM) for its key sequences; cp437_input: the terminal sends
  // code page 437 bytes instead of UTF-8.
  TerminalKeys(const char* term, bool cp437_input);
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  void push(const char* bytes, size_t n);

  // The next complete key as a keystroke; false when there is none. Keys a PC keyboard has no
  // code for are skipped. When the bytes end in what may be the start of a sequence (an Esc
  // alone, say), *waiting is set: call take_after_wait() once wait_ms() has passed without
  // more bytes.
  bool take(Keystroke* key, bool* is_break, bool* waiting);
  bool take_after_wait(Keystroke* key, bool* is_break);
  int wait_ms() const;

 private:
  TermKey* tk_;
  bool cp437_input_;
};

// Describes a decoded libtermkey key as a host key; false for what is no key (a mouse event,
// an unknown sequence). Public so that the table of sequences can be tested on its own.
struct TermKeyKeyView {
  int type;        // TERMKEY_TYPE_*
  long code;       // codepoint, function number or symbol
  int modifiers;   // TERMKEY_KEYMOD_*
};
bool host_key_of(const TermKeyKeyView& key, HostKey* out);

// Finds a cursor position report (ESC [ row ; column R) in bytes, removes it and gives its
// numbers; false when none is there yet. The bytes around it are typed keys and stay.
bool take_position_report(std::string* bytes, int* row, int* column);
