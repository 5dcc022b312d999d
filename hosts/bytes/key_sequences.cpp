// The table of key sequences. Where terminals disagree, the row follows the most common:
// ESC [ 1~ and 4~ are Home and End (the VT220's Find and Select, where tmux and screen put
// them), ESC [ 25~..34~ are Shift+F1..F8 (the VT220's F13..F20, as the Linux console sends
// them), ESC [ K is End (SyncTERM); rxvt's Shift, Ctrl and Ctrl+Shift forms end in $, ^
// and @ instead of ~. ESC [ 1 ; 2 R is Shift+F3 here, except while the decoder awaits a
// cursor position report (key_decoder.h).
#include "hosts/bytes/key_sequences.h"

namespace {

constexpr uint8_t shift = 1, alt = 2, ctrl = 4;

struct SequenceRow {
  Introducer introducer;
  int number;  // the first parameter; 0 for the letter forms, which also come as 1 ; modifier
  char final_byte;
  NamedKey key;
  char32_t character;  // for the application keypad's typing keys
  uint8_t modifiers;   // what the form itself says (rxvt's Shift+Up, the back tab)
};

constexpr Introducer csi = Introducer::csi, ss3 = Introducer::ss3;

const SequenceRow rows[] = {
    // Cursor keys: normal mode (CSI), application mode (SS3), rxvt's Shift (CSI) and Ctrl (SS3).
    {csi, 0, 'A', NamedKey::up, 0, 0},
    {csi, 0, 'B', NamedKey::down, 0, 0},
    {csi, 0, 'C', NamedKey::right, 0, 0},
    {csi, 0, 'D', NamedKey::left, 0, 0},
    {csi, 0, 'H', NamedKey::home, 0, 0},
    {csi, 0, 'F', NamedKey::end, 0, 0},
    {ss3, 0, 'A', NamedKey::up, 0, 0},
    {ss3, 0, 'B', NamedKey::down, 0, 0},
    {ss3, 0, 'C', NamedKey::right, 0, 0},
    {ss3, 0, 'D', NamedKey::left, 0, 0},
    {ss3, 0, 'H', NamedKey::home, 0, 0},
    {ss3, 0, 'F', NamedKey::end, 0, 0},
    {csi, 0, 'a', NamedKey::up, 0, shift},
    {csi, 0, 'b', NamedKey::down, 0, shift},
    {csi, 0, 'c', NamedKey::right, 0, shift},
    {csi, 0, 'd', NamedKey::left, 0, shift},
    {ss3, 0, 'a', NamedKey::up, 0, ctrl},
    {ss3, 0, 'b', NamedKey::down, 0, ctrl},
    {ss3, 0, 'c', NamedKey::right, 0, ctrl},
    {ss3, 0, 'd', NamedKey::left, 0, ctrl},
    {csi, 0, 'Z', NamedKey::tab, 0, shift},
    // ANSI-BBS terminals' editing keys.
    {csi, 0, 'K', NamedKey::end, 0, 0},
    {csi, 0, '@', NamedKey::insert, 0, 0},
    {csi, 0, 'V', NamedKey::page_up, 0, 0},
    {csi, 0, 'U', NamedKey::page_down, 0, 0},
    // F1..F4: the VT100's PF keys (SS3), and xterm's modified forms (CSI 1 ; m P).
    {ss3, 0, 'P', NamedKey::f1, 0, 0},
    {ss3, 0, 'Q', NamedKey::f2, 0, 0},
    {ss3, 0, 'R', NamedKey::f3, 0, 0},
    {ss3, 0, 'S', NamedKey::f4, 0, 0},
    {csi, 0, 'P', NamedKey::f1, 0, 0},
    {csi, 0, 'Q', NamedKey::f2, 0, 0},
    {csi, 0, 'R', NamedKey::f3, 0, 0},
    {csi, 0, 'S', NamedKey::f4, 0, 0},
    {Introducer::linux_console, 0, 'A', NamedKey::f1, 0, 0},
    {Introducer::linux_console, 0, 'B', NamedKey::f2, 0, 0},
    {Introducer::linux_console, 0, 'C', NamedKey::f3, 0, 0},
    {Introducer::linux_console, 0, 'D', NamedKey::f4, 0, 0},
    {Introducer::linux_console, 0, 'E', NamedKey::f5, 0, 0},
    // The VT220's editing and function keys: CSI number ~.
    {csi, 1, '~', NamedKey::home, 0, 0},
    {csi, 2, '~', NamedKey::insert, 0, 0},
    {csi, 3, '~', NamedKey::del, 0, 0},
    {csi, 4, '~', NamedKey::end, 0, 0},
    {csi, 5, '~', NamedKey::page_up, 0, 0},
    {csi, 6, '~', NamedKey::page_down, 0, 0},
    {csi, 7, '~', NamedKey::home, 0, 0},  // rxvt
    {csi, 8, '~', NamedKey::end, 0, 0},   // rxvt
    {csi, 11, '~', NamedKey::f1, 0, 0},
    {csi, 12, '~', NamedKey::f2, 0, 0},
    {csi, 13, '~', NamedKey::f3, 0, 0},
    {csi, 14, '~', NamedKey::f4, 0, 0},
    {csi, 15, '~', NamedKey::f5, 0, 0},
    {csi, 17, '~', NamedKey::f6, 0, 0},
    {csi, 18, '~', NamedKey::f7, 0, 0},
    {csi, 19, '~', NamedKey::f8, 0, 0},
    {csi, 20, '~', NamedKey::f9, 0, 0},
    {csi, 21, '~', NamedKey::f10, 0, 0},
    {csi, 23, '~', NamedKey::f11, 0, 0},
    {csi, 24, '~', NamedKey::f12, 0, 0},
    {csi, 25, '~', NamedKey::f1, 0, shift},
    {csi, 26, '~', NamedKey::f2, 0, shift},
    {csi, 28, '~', NamedKey::f3, 0, shift},
    {csi, 29, '~', NamedKey::f4, 0, shift},
    {csi, 31, '~', NamedKey::f5, 0, shift},
    {csi, 32, '~', NamedKey::f6, 0, shift},
    {csi, 33, '~', NamedKey::f7, 0, shift},
    {csi, 34, '~', NamedKey::f8, 0, shift},
    // The application keypad (SS3): Enter and the typing keys.
    {ss3, 0, 'M', NamedKey::enter, 0, 0},
    {ss3, 0, 'j', NamedKey::none, '*', 0},
    {ss3, 0, 'k', NamedKey::none, '+', 0},
    {ss3, 0, 'l', NamedKey::none, ',', 0},
    {ss3, 0, 'm', NamedKey::none, '-', 0},
    {ss3, 0, 'n', NamedKey::none, '.', 0},
    {ss3, 0, 'o', NamedKey::none, '/', 0},
    {ss3, 0, 'p', NamedKey::none, '0', 0},
    {ss3, 0, 'q', NamedKey::none, '1', 0},
    {ss3, 0, 'r', NamedKey::none, '2', 0},
    {ss3, 0, 's', NamedKey::none, '3', 0},
    {ss3, 0, 't', NamedKey::none, '4', 0},
    {ss3, 0, 'u', NamedKey::none, '5', 0},
    {ss3, 0, 'v', NamedKey::none, '6', 0},
    {ss3, 0, 'w', NamedKey::none, '7', 0},
    {ss3, 0, 'x', NamedKey::none, '8', 0},
    {ss3, 0, 'y', NamedKey::none, '9', 0},
    {ss3, 0, 'X', NamedKey::none, '=', 0},
};

const SequenceRow* find_row(Introducer introducer, int number, char final_byte) {
  for (const SequenceRow& row : rows) {
    if (row.introducer != introducer || row.final_byte != final_byte) continue;
    if (row.number == number || (row.number == 0 && number == 1)) return &row;
  }
  return nullptr;
}

}  // namespace

bool host_key_of_sequence(Introducer introducer, int number, int modifier, char final_byte,
                          HostKey* out) {
  *out = HostKey{};
  if (modifier < 0 || modifier > 16) return false;
  unsigned modifiers = modifier > 1 ? static_cast<unsigned>(modifier - 1) : 0;
  const SequenceRow* row = nullptr;
  // rxvt: CSI number $ is the key with Shift, ^ with Ctrl, @ with both.
  if (introducer == Introducer::csi && number > 1 &&
      (final_byte == '$' || final_byte == '^' || final_byte == '@')) {
    row = find_row(introducer, number, '~');
    modifiers |= final_byte == '$' ? shift : final_byte == '^' ? ctrl : shift | ctrl;
  } else {
    row = find_row(introducer, number, final_byte);
  }
  if (row == nullptr) return false;
  modifiers |= row->modifiers;
  out->key = row->key;
  out->character = row->character;
  out->shift = (modifiers & shift) != 0;
  out->alt = (modifiers & (alt | 8)) != 0;  // Meta reads as Alt
  out->ctrl = (modifiers & ctrl) != 0;
  return true;
}
