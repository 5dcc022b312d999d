// Decoding terminal input with libtermkey and naming the keys as the key table knows them.
// Terminals disagree on a few keys: under tmux with an xterm name Home and End arrive as the
// VT220's Find and Select, Shift+F1..F12 as F13..F24 and Ctrl+F1..F12 as F25..F36, and the
// Backspace key sends DEL; all of these read here as the PC key they are.
#include "hosts/terminal/terminal_keys.h"

#include <termkey.h>

#include "machine/cp437.h"

namespace {

bool convert_key(const TermKeyKey& k, Keystroke* key, bool* is_break) {
  TermKeyKeyView view{static_cast<int>(k.type), 0, k.modifiers};
  switch (k.type) {
    case TERMKEY_TYPE_UNICODE: view.code = k.code.codepoint; break;
    case TERMKEY_TYPE_FUNCTION: view.code = k.code.number; break;
    case TERMKEY_TYPE_KEYSYM: view.code = k.code.sym; break;
    default: return false;
  }
  HostKey host;
  return host_key_of(view, &host) && pc_keystroke(host, key, is_break);
}

}  // namespace

TerminalKeys::TerminalKeys(const char* term, bool cp437_input) : cp437_input_(cp437_input) {
  // The decoder only reads bytes handed to it: the back end owns the terminal's modes and
  // reads the descriptor itself. Code page 437 input is turned into UTF-8 before it gets
  // here, since libtermkey would take the bytes 0x80..0x9F for C1 controls.
  const int flags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CTRLC | TERMKEY_FLAG_NOTERMIOS;
  tk_ = termkey_new_abstract(term != nullptr && *term != 0 ? term : "xterm", flags);
  if (tk_ == nullptr) tk_ = termkey_new_abstract("xterm", flags);
  if (tk_ != nullptr) termkey_set_waittime(tk_, 50);
}

TerminalKeys::~TerminalKeys() {
  if (tk_ != nullptr) termkey_destroy(tk_);
}

void TerminalKeys::push(const char* bytes, size_t n) {
  if (tk_ == nullptr) return;
  if (!cp437_input_) {
    termkey_push_bytes(tk_, bytes, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    char utf8[4];
    const size_t len = b < 0x80 ? (utf8[0] = static_cast<char>(b), 1)
                                : utf8_encode(cp437_to_unicode(b), utf8);
    termkey_push_bytes(tk_, utf8, len);
  }
}

int TerminalKeys::wait_ms() const { return tk_ != nullptr ? termkey_get_waittime(tk_) : 50; }

bool TerminalKeys::take(Keystroke* key, bool* is_break, bool* waiting) {
  *waiting = false;
  if (tk_ == nullptr) return false;
  for (;;) {
    TermKeyKey k;
    const TermKeyResult r = termkey_getkey(tk_, &k);
    if (r == TERMKEY_RES_AGAIN) {
      *waiting = true;
      return false;
    }
    if (r != TERMKEY_RES_KEY) return false;
    if (convert_key(k, key, is_break)) return true;
  }
}

bool TerminalKeys::take_after_wait(Keystroke* key, bool* is_break) {
  if (tk_ == nullptr) return false;
  for (;;) {
    TermKeyKey k;
    if (termkey_getkey_force(tk_, &k) != TERMKEY_RES_KEY) return false;
    if (convert_key(k, key, is_break)) return true;
  }
}

namespace {

struct SymRow {
  TermKeySym sym;
  NamedKey key;
  char32_t character;  // for the keypad's typing keys
};

const SymRow sym_rows[] = {
    {TERMKEY_SYM_BACKSPACE, NamedKey::backspace, 0},
    {TERMKEY_SYM_DEL, NamedKey::backspace, 0},  // what the Backspace key of most terminals sends
    {TERMKEY_SYM_TAB, NamedKey::tab, 0},
    {TERMKEY_SYM_ENTER, NamedKey::enter, 0},
    {TERMKEY_SYM_KPENTER, NamedKey::enter, 0},
    {TERMKEY_SYM_ESCAPE, NamedKey::escape, 0},
    {TERMKEY_SYM_SPACE, NamedKey::none, ' '},
    {TERMKEY_SYM_UP, NamedKey::up, 0},
    {TERMKEY_SYM_DOWN, NamedKey::down, 0},
    {TERMKEY_SYM_LEFT, NamedKey::left, 0},
    {TERMKEY_SYM_RIGHT, NamedKey::right, 0},
    {TERMKEY_SYM_HOME, NamedKey::home, 0},
    {TERMKEY_SYM_FIND, NamedKey::home, 0},
    {TERMKEY_SYM_END, NamedKey::end, 0},
    {TERMKEY_SYM_SELECT, NamedKey::end, 0},
    {TERMKEY_SYM_PAGEUP, NamedKey::page_up, 0},
    {TERMKEY_SYM_PAGEDOWN, NamedKey::page_down, 0},
    {TERMKEY_SYM_INSERT, NamedKey::insert, 0},
    {TERMKEY_SYM_DELETE, NamedKey::del, 0},
    {TERMKEY_SYM_KP0, NamedKey::none, '0'},
    {TERMKEY_SYM_KP1, NamedKey::none, '1'},
    {TERMKEY_SYM_KP2, NamedKey::none, '2'},
    {TERMKEY_SYM_KP3, NamedKey::none, '3'},
    {TERMKEY_SYM_KP4, NamedKey::none, '4'},
    {TERMKEY_SYM_KP5, NamedKey::none, '5'},
    {TERMKEY_SYM_KP6, NamedKey::none, '6'},
    {TERMKEY_SYM_KP7, NamedKey::none, '7'},
    {TERMKEY_SYM_KP8, NamedKey::none, '8'},
    {TERMKEY_SYM_KP9, NamedKey::none, '9'},
    {TERMKEY_SYM_KPPLUS, NamedKey::none, '+'},
    {TERMKEY_SYM_KPMINUS, NamedKey::none, '-'},
    {TERMKEY_SYM_KPMULT, NamedKey::none, '*'},
    {TERMKEY_SYM_KPDIV, NamedKey::none, '/'},
    {TERMKEY_SYM_KPCOMMA, NamedKey::none, ','},
    {TERMKEY_SYM_KPPERIOD, NamedKey::none, '.'},
    {TERMKEY_SYM_KPEQUALS, NamedKey::none, '='},
};

constexpr NamedKey function_keys[12] = {NamedKey::f1, NamedKey::f2, NamedKey::f3,  NamedKey::f4,
                                        NamedKey::f5, NamedKey::f6, NamedKey::f7,  NamedKey::f8,
                                        NamedKey::f9, NamedKey::f10, NamedKey::f11, NamedKey::f12};

}  // namespace

bool host_key_of(const TermKeyKeyView& key, HostKey* out) {
  *out = HostKey{};
  out->shift = (key.modifiers & TERMKEY_KEYMOD_SHIFT) != 0;
  out->ctrl = (key.modifiers & TERMKEY_KEYMOD_CTRL) != 0;
  out->alt = (key.modifiers & TERMKEY_KEYMOD_ALT) != 0;
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE:
      if (key.code <= 0 || key.code > 0x10FFFF) return false;
      out->character = static_cast<char32_t>(key.code);
      return true;
    case TERMKEY_TYPE_FUNCTION: {
      // F13.. stand for the twelve keys again with Shift, then Ctrl, then Ctrl+Shift.
      if (key.code < 1 || key.code > 48) return false;
      const int bank = static_cast<int>(key.code - 1) / 12;
      if (bank == 1 || bank == 3) out->shift = true;
      if (bank >= 2) out->ctrl = true;
      out->key = function_keys[(key.code - 1) % 12];
      return true;
    }
    case TERMKEY_TYPE_KEYSYM:
      for (const SymRow& row : sym_rows) {
        if (row.sym != key.code) continue;
        out->key = row.key;
        out->character = row.character;
        return true;
      }
      return false;
    default: return false;
  }
}

bool take_position_report(std::string* bytes, int* row, int* column) {
  const std::string& s = *bytes;
  for (size_t start = s.find('\x1b'); start != std::string::npos; start = s.find('\x1b', start + 1)) {
    size_t i = start + 1;
    if (i >= s.size() || s[i] != '[') continue;
    ++i;
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (; i < s.size(); ++i) {
      const char c = s[i];
      if (c >= '0' && c <= '9') {
        if (numbers[which] < 10000) numbers[which] = numbers[which] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (i >= s.size() || s[i] != 'R' || which != 1 || !digits) continue;
    *row = numbers[0];
    *column = numbers[1];
    bytes->erase(start, i + 1 - start);
    return true;
  }
  return false;
}
