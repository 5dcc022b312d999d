// Terminal input to PC keystrokes: byte sequences as terminals send them (xterm, tmux's
// names, the Linux console, a board terminal's code page 437) against the (character, scan
// code) pairs a BIOS delivers; the Esc wait; the position report picked out of typed keys;
// and the key table itself for the host keys a window reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc_keys.h"
#include "hosts/terminal/terminal_keys.h"

namespace {

std::string codes(const std::vector<Keystroke>& keys) {
  std::string s;
  for (const Keystroke& k : keys) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%d/0x%02X", s.empty() ? "" : " ", k.character, k.scan);
    s += buf;
  }
  return s;
}

// All keys the bytes give, the Esc wait taken as passed at the end.
std::vector<Keystroke> decode(const char* term, const std::string& bytes, bool cp437 = false) {
  TerminalKeys keys(term, cp437);
  keys.push(bytes.data(), bytes.size());
  std::vector<Keystroke> out;
  Keystroke k;
  bool is_break, waiting;
  while (keys.take(&k, &is_break, &waiting)) out.push_back(k);
  if (waiting)
    while (keys.take_after_wait(&k, &is_break)) out.push_back(k);
  return out;
}

struct SequenceCase {
  const char* name;
  const char* term;
  std::string bytes;
  std::vector<Keystroke> want;
  bool cp437 = false;  // the terminal sends code page 437 bytes
};

TEST(TerminalKeys, SequencesGiveTheBiosCodes) {
  const std::vector<SequenceCase> cases = {
      {"Up", "xterm", "\x1b[A", {{0, 0x48}}},
      {"Up, keypad mode", "xterm", "\x1bOA", {{0, 0x48}}},
      {"Down", "xterm", "\x1b[B", {{0, 0x50}}},
      {"Left", "xterm", "\x1b[D", {{0, 0x4B}}},
      {"Right", "xterm", "\x1b[C", {{0, 0x4D}}},
      {"Home", "xterm", "\x1b[H", {{0, 0x47}}},
      {"End", "xterm", "\x1b[F", {{0, 0x4F}}},
      {"Home as Find (tmux, xterm name)", "xterm-256color", "\x1b[1~", {{0, 0x47}}},
      {"End as Select (tmux, xterm name)", "xterm-256color", "\x1b[4~", {{0, 0x4F}}},
      {"Home under screen", "screen", "\x1b[1~", {{0, 0x47}}},
      {"PgUp", "xterm", "\x1b[5~", {{0, 0x49}}},
      {"PgDn", "xterm", "\x1b[6~", {{0, 0x51}}},
      {"Ins", "xterm", "\x1b[2~", {{0, 0x52}}},
      {"Del", "xterm", "\x1b[3~", {{0, 0x53}}},
      {"F1", "xterm", "\x1bOP", {{0, 0x3B}}},
      {"F1, Linux console", "linux", "\x1b[[A", {{0, 0x3B}}},
      {"F10", "xterm", "\x1b[21~", {{0, 0x44}}},
      {"F11", "xterm", "\x1b[23~", {{0, 0x85}}},
      {"F12", "xterm", "\x1b[24~", {{0, 0x86}}},
      {"Shift+F10 as F22", "xterm", "\x1b[21;2~", {{0, 0x5D}}},
      {"Shift+F10 under screen", "screen", "\x1b[21;2~", {{0, 0x5D}}},
      {"Ctrl+Up", "xterm", "\x1b[1;5A", {{0, 0x8D}}},
      {"Shift+Tab", "xterm", "\x1b[Z", {{0, 0x0F}}},
      {"Alt+x", "xterm", "\x1bx", {{0, 0x2D}}},
      {"Alt+Q", "xterm", "\x1bQ", {{0, 0x10}}},
      {"Enter", "xterm", "\r", {{13, 0x1C}}},
      {"Tab", "xterm", "\t", {{9, 0x0F}}},
      {"Backspace as DEL", "xterm", "\x7f", {{8, 0x0E}}},
      {"Backspace as Ctrl+H", "xterm", "\x08", {{8, 0x23}}},
      {"Backspace as DEL, unknown terminal", "no-such-terminal", "\x7f", {{8, 0x0E}}},
      {"Esc alone", "xterm", "\x1b", {{27, 0x01}}},
      {"Ctrl+A", "xterm", "\x01", {{1, 0x1E}}},
      {"Ctrl+C is a key", "xterm", "\x03", {{3, 0x2E}}},
      {"Ctrl+Z", "xterm", "\x1a", {{26, 0x2C}}},
      {"Ctrl+\\", "xterm", "\x1c", {{28, 0x2B}}},
      {"Ctrl+]", "xterm", "\x1d", {{29, 0x1B}}},
      {"Ctrl+^", "xterm", "\x1e", {{30, 0x07}}},
      {"Ctrl+_", "xterm", "\x1f", {{31, 0x0C}}},
      {"letters", "xterm", "Hp", {{'H', 0x23}, {'p', 0x19}}},
      {"space and digits", "xterm", " 7", {{' ', 0x39}, {'7', 0x08}}},
      {"e acute, UTF-8", "xterm", "\xc3\xa9", {{0x82, 0}}},
      {"block, UTF-8", "xterm", "\xe2\x96\x88", {{0xDB, 0}}},
      {"euro has no code", "xterm", "\xe2\x82\xac", {}},
      {"e acute, code page 437", "ansi-bbs", "\x82", {{0x82, 0}}, true},
      {"a C1 byte is a glyph in code page 437", "ansi-bbs", "\x9b", {{0x9B, 0}}, true},
      {"a keypad digit", "xterm", "\x1bOq", {{'1', 0x02}}},
      {"keys in a row", "xterm", "\x1b[B\x1b[B\r", {{0, 0x50}, {0, 0x50}, {13, 0x1C}}},
  };
  for (const SequenceCase& c : cases) {
    EXPECT_EQ(codes(decode(c.term, c.bytes, c.cp437)), codes(c.want)) << c.name;
  }
}

TEST(TerminalKeys, EscWaitsForTheRestOfASequence) {
  TerminalKeys keys("xterm", false);
  Keystroke k;
  bool is_break, waiting;
  keys.push("\x1b", 1);
  EXPECT_FALSE(keys.take(&k, &is_break, &waiting));
  EXPECT_TRUE(waiting);
  EXPECT_EQ(keys.wait_ms(), 50);
  keys.push("[A", 2);  // the rest arrives within the wait: one key, Up
  ASSERT_TRUE(keys.take(&k, &is_break, &waiting));
  EXPECT_EQ(codes({k}), codes({{0, 0x48}}));
  EXPECT_FALSE(keys.take(&k, &is_break, &waiting));
  EXPECT_FALSE(waiting);
}

TEST(TerminalKeys, PositionReportIsTakenOutOfTypedKeys) {
  std::string bytes = "a\x1b[B\x1b[12;34Rb";
  int row = 0, column = 0;
  ASSERT_TRUE(take_position_report(&bytes, &row, &column));
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 34);
  EXPECT_EQ(bytes, "a\x1b[Bb");
  std::string partial = "\x1b[12;3";
  EXPECT_FALSE(take_position_report(&partial, &row, &column));
  EXPECT_EQ(partial, "\x1b[12;3");
}

struct HostCase {
  const char* name;
  HostKey key;
  bool has_code;
  Keystroke want;
  bool is_break;
};

TEST(PcKeys, HostKeysGiveTheBiosCodes) {
  auto named = [](NamedKey n, bool shift = false, bool ctrl = false, bool alt = false) {
    HostKey k;
    k.key = n;
    k.shift = shift;
    k.ctrl = ctrl;
    k.alt = alt;
    return k;
  };
  auto typed = [](char32_t c, bool ctrl = false, bool alt = false) {
    HostKey k;
    k.character = c;
    k.ctrl = ctrl;
    k.alt = alt;
    return k;
  };
  const std::vector<HostCase> cases = {
      {"Up", named(NamedKey::up), true, {0, 0x48}, false},
      {"F10", named(NamedKey::f10), true, {0, 0x44}, false},
      {"Shift+F1", named(NamedKey::f1, true), true, {0, 0x54}, false},
      {"Alt+F10", named(NamedKey::f10, false, false, true), true, {0, 0x71}, false},
      {"F12", named(NamedKey::f12), true, {0, 0x86}, false},
      {"Shift+Tab", named(NamedKey::tab, true), true, {0, 0x0F}, false},
      {"Ctrl+Enter", named(NamedKey::enter, false, true), true, {10, 0x1C}, false},
      {"Ctrl+Pause is Break", named(NamedKey::pause, false, true), true, {0, 0}, true},
      {"Pause alone", named(NamedKey::pause), false, {}, false},
      {"Ctrl+m", typed('m', true), true, {13, 0x32}, false},
      {"Alt+a", typed('a', false, true), true, {0, 0x1E}, false},
      {"Alt+1", typed('1', false, true), true, {0, 0x78}, false},
      {"pound sign", typed(U'\u00A3'), true, {0x9C, 0}, false},
      {"smiley glyph", typed(U'\u263A'), true, {0x01, 0}, false},
      {"no code page 437 code", typed(U'\u20AC'), false, {}, false},
  };
  for (const HostCase& c : cases) {
    Keystroke k{0xEE, 0xEE};
    bool is_break = true;
    const bool has = pc_keystroke(c.key, &k, &is_break);
    EXPECT_EQ(has, c.has_code) << c.name;
    if (has) {
      EXPECT_EQ(codes({k}), codes({c.want})) << c.name;
    }
    EXPECT_EQ(is_break, c.is_break) << c.name;
  }
}

}  // namespace
