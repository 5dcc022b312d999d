// The one key table seen through each of its users: every printable ASCII character and every
// named key (plain and with the modifiers terminals send) gives the same (character, scan
// code) pair from the key script, from the terminal's byte decoder and from the window's key
// map; and a sample of pairs against the PC's documented codes (IBM PC/AT, scan code set 1
// make codes, and the BIOS keyboard service's codes for the extended keys), written out here
// independently of the table.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hosts/bytes/key_decoder.h"
#include "hosts/window/window_keys.h"
#include "machine/key_script.h"
#include "machine/pc_keys.h"

namespace {

struct Pair {
  bool has = false;
  int character = -1, scan = -1;
  bool is_break = false;
};

std::string shown(const Pair& p) {
  if (!p.has) return "none";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/0x%02X%s", p.character, p.scan, p.is_break ? " break" : "");
  return buf;
}

Pair of_script(const std::string& script) {
  std::vector<ScriptKey> keys;
  std::string error;
  Pair p;
  if (!parse_key_script(script, false, &keys, &error) || keys.size() != 1) return p;
  p.has = true;
  p.character = keys[0].key.character;
  p.scan = keys[0].key.scan;
  p.is_break = keys[0].is_break;
  return p;
}

Pair of_terminal(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<Keystroke> out(bytes.size() + 1);
  size_t n = decoder.push(bytes.data(), bytes.size(), 0, out.data());
  n += decoder.expire(KeyDecoder::esc_wait_us, out.data() + n);
  Pair p;
  if (n != 1) return p;
  p.has = true;
  p.character = out[0].character;
  p.scan = out[0].scan;
  return p;
}

Pair of_host_key(const HostKey& key) {
  Pair p;
  Keystroke k{};
  p.has = pc_keystroke(key, &k, &p.is_break);
  p.character = k.character;
  p.scan = k.scan;
  return p;
}

Pair of_window_press(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
  SDL_Keysym keysym{};
  keysym.scancode = scancode;
  keysym.sym = sym;
  keysym.mod = mod;
  HostKey key;
  if (!host_key_of_press(keysym, &key)) return Pair{};
  return of_host_key(key);
}

Pair of_window_text(const std::string& text) {
  HostKey key;
  if (host_key_of_text(text.data(), text.size(), &key) != text.size()) return Pair{};
  return of_host_key(key);
}

TEST(KeyTable, EveryPrintableCharacterIsTheSamePairFromEveryHost) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    const std::string one(1, static_cast<char>(c));
    const Pair script = of_script(c == '<' ? "<lt>" : one);
    SCOPED_TRACE("character '" + one + "'");
    ASSERT_TRUE(script.has);
    EXPECT_EQ(script.character, c);
    EXPECT_NE(script.scan, 0) << "every typing key has a scan code";
    EXPECT_EQ(shown(of_terminal(one)), shown(script)) << "terminal";
    EXPECT_EQ(shown(of_window_text(one)), shown(script)) << "window";
  }
}

TEST(KeyTable, EveryNamedKeyIsTheSamePairFromEveryHost) {
  const struct {
    const char* script;
    const char* terminal;  // as xterm sends it
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
  } rows[] = {
      {"<Enter>", "\r", SDL_SCANCODE_RETURN, SDLK_RETURN, 0},
      {"<Tab>", "\t", SDL_SCANCODE_TAB, SDLK_TAB, 0},
      {"<BS>", "\x7f", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0},
      {"<Esc>", "\x1b", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0},
      {"<Up>", "\x1b[A", SDL_SCANCODE_UP, SDLK_UP, 0},
      {"<Down>", "\x1b[B", SDL_SCANCODE_DOWN, SDLK_DOWN, 0},
      {"<Left>", "\x1b[D", SDL_SCANCODE_LEFT, SDLK_LEFT, 0},
      {"<Right>", "\x1b[C", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0},
      {"<Home>", "\x1b[H", SDL_SCANCODE_HOME, SDLK_HOME, 0},
      {"<End>", "\x1b[F", SDL_SCANCODE_END, SDLK_END, 0},
      {"<PgUp>", "\x1b[5~", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0},
      {"<PgDn>", "\x1b[6~", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0},
      {"<Ins>", "\x1b[2~", SDL_SCANCODE_INSERT, SDLK_INSERT, 0},
      {"<Del>", "\x1b[3~", SDL_SCANCODE_DELETE, SDLK_DELETE, 0},
      {"<F1>", "\x1bOP", SDL_SCANCODE_F1, SDLK_F1, 0},
      {"<F2>", "\x1bOQ", SDL_SCANCODE_F2, SDLK_F2, 0},
      {"<F3>", "\x1bOR", SDL_SCANCODE_F3, SDLK_F3, 0},
      {"<F4>", "\x1bOS", SDL_SCANCODE_F4, SDLK_F4, 0},
      {"<F5>", "\x1b[15~", SDL_SCANCODE_F5, SDLK_F5, 0},
      {"<F6>", "\x1b[17~", SDL_SCANCODE_F6, SDLK_F6, 0},
      {"<F7>", "\x1b[18~", SDL_SCANCODE_F7, SDLK_F7, 0},
      {"<F8>", "\x1b[19~", SDL_SCANCODE_F8, SDLK_F8, 0},
      {"<F9>", "\x1b[20~", SDL_SCANCODE_F9, SDLK_F9, 0},
      {"<F10>", "\x1b[21~", SDL_SCANCODE_F10, SDLK_F10, 0},
      {"<F11>", "\x1b[23~", SDL_SCANCODE_F11, SDLK_F11, 0},
      {"<F12>", "\x1b[24~", SDL_SCANCODE_F12, SDLK_F12, 0},
      {"<S-Tab>", "\x1b[Z", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT},
      {"<C-Enter>", nullptr, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL},
      {"<A-Enter>", "\x1b\r", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT},
      {"<A-Tab>", "\x1b\t", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT},
      {"<A-BS>", "\x1b\x7f", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LALT},
      {"<S-F1>", "\x1b[1;2P", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT},
      {"<C-F1>", "\x1b[1;5P", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL},
      {"<A-F1>", "\x1b[1;3P", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT},
      {"<S-F10>", "\x1b[21;2~", SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT},
      {"<C-F10>", "\x1b[21;5~", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL},
      {"<A-F10>", "\x1b[21;3~", SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT},
      {"<S-F12>", "\x1b[24;2~", SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT},
      {"<C-Up>", "\x1b[1;5A", SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL},
      {"<A-Down>", "\x1b[1;3B", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT},
      {"<C-Left>", "\x1b[1;5D", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL},
      {"<C-Right>", "\x1b[1;5C", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL},
      {"<C-Home>", "\x1b[1;5H", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL},
      {"<C-End>", "\x1b[1;5F", SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL},
      {"<C-PgUp>", "\x1b[5;5~", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL},
      {"<C-PgDn>", "\x1b[6;5~", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL},
      {"<C-Ins>", "\x1b[2;5~", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL},
      {"<A-Del>", "\x1b[3;3~", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LALT},
      {"<C-a>", "\x01", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL},
      {"<C-c>", "\x03", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL},
      {"<C-h>", "\x08", SDL_SCANCODE_H, SDLK_h, KMOD_LCTRL},
      {"<C-z>", "\x1a", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL},
      {"<C-\\>", "\x1c", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LCTRL},
      {"<C-]>", "\x1d", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, KMOD_LCTRL},
      {"<A-x>", "\x1bx", SDL_SCANCODE_X, SDLK_x, KMOD_LALT},
      {"<A-1>", "\x1b\x31", SDL_SCANCODE_1, SDLK_1, KMOD_LALT},
      {"<A-0>", "\x1b\x30", SDL_SCANCODE_0, SDLK_0, KMOD_LALT},
      {"<A-->", "\x1b-", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT},
      {"<A-=>", "\x1b=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT},
      {"<A-;>", "\x1b;", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_LALT},
      {"<Break>", nullptr, SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL},
  };
  std::set<std::string> listed;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.script);
    listed.insert(row.script);
    const Pair script = of_script(row.script);
    ASSERT_TRUE(script.has) << "the script does not take it";
    if (row.terminal != nullptr) {
      EXPECT_EQ(shown(of_terminal(row.terminal)), shown(script)) << "terminal";
    }
    EXPECT_EQ(shown(of_window_press(row.scancode, row.sym, row.mod)), shown(script)) << "window";
  }
  for (int k = static_cast<int>(NamedKey::enter); k <= static_cast<int>(NamedKey::f12); ++k) {
    const char* name = named_key_name(static_cast<NamedKey>(k));
    ASSERT_NE(name, nullptr) << "named key " << k << " has no name";
    EXPECT_EQ(listed.count("<" + std::string(name) + ">"), 1u)
        << "<" << name << "> is not compared";
  }
}

TEST(KeyTable, PairsAreThePcKeyboardsDocumentedCodes) {
  const struct {
    const char* script;
    int character, scan;
  } documented[] = {
      {"a", 'a', 0x1E},      {"q", 'q', 0x10},      {"m", 'm', 0x32},
      {"z", 'z', 0x2C},      {"A", 'A', 0x1E},      {"Z", 'Z', 0x2C},
      {"1", '1', 0x02},      {"5", '5', 0x06},      {"9", '9', 0x0A},
      {"0", '0', 0x0B},      {"!", '!', 0x02},      {"@", '@', 0x03},
      {")", ')', 0x0B},      {"-", '-', 0x0C},      {"_", '_', 0x0C},
      {"=", '=', 0x0D},      {"+", '+', 0x0D},      {"[", '[', 0x1A},
      {"{", '{', 0x1A},      {"]", ']', 0x1B},      {";", ';', 0x27},
      {":", ':', 0x27},      {"'", '\'', 0x28},     {"\"", '"', 0x28},
      {"`", '`', 0x29},      {"~", '~', 0x29},      {"\\", '\\', 0x2B},
      {"|", '|', 0x2B},      {",", ',', 0x33},      {"<lt>", '<', 0x33},
      {".", '.', 0x34},      {">", '>', 0x34},      {"/", '/', 0x35},
      {"?", '?', 0x35},      {" ", ' ', 0x39},      {"<Space>", ' ', 0x39},
      {"<Esc>", 27, 0x01},   {"<BS>", 8, 0x0E},     {"<Tab>", 9, 0x0F},
      {"<Enter>", 13, 0x1C}, {"<S-Tab>", 0, 0x0F},  {"<F1>", 0, 0x3B},
      {"<F2>", 0, 0x3C},     {"<F10>", 0, 0x44},    {"<F11>", 0, 0x85},
      {"<F12>", 0, 0x86},    {"<S-F1>", 0, 0x54},   {"<C-F1>", 0, 0x5E},
      {"<A-F1>", 0, 0x68},   {"<S-F10>", 0, 0x5D},  {"<A-F10>", 0, 0x71},
      {"<Home>", 0, 0x47},   {"<Up>", 0, 0x48},     {"<PgUp>", 0, 0x49},
      {"<Left>", 0, 0x4B},   {"<Right>", 0, 0x4D},  {"<End>", 0, 0x4F},
      {"<Down>", 0, 0x50},   {"<PgDn>", 0, 0x51},   {"<Ins>", 0, 0x52},
      {"<Del>", 0, 0x53},    {"<C-Left>", 0, 0x73}, {"<C-Right>", 0, 0x74},
      {"<C-End>", 0, 0x75},  {"<C-PgDn>", 0, 0x76}, {"<C-Home>", 0, 0x77},
      {"<C-PgUp>", 0, 0x84}, {"<C-Up>", 0, 0x8D},   {"<C-Enter>", 10, 0x1C},
      {"<C-a>", 1, 0x1E},    {"<C-c>", 3, 0x2E},    {"<C-z>", 26, 0x2C},
      {"<A-a>", 0, 0x1E},    {"<A-1>", 0, 0x78},    {"<A-9>", 0, 0x80},
      {"<A-0>", 0, 0x81},    {"<A-->", 0, 0x82},    {"<A-=>", 0, 0x83},
      {"<Break>", 0, 0},
  };
  for (const auto& d : documented) {
    const Pair p = of_script(d.script);
    ASSERT_TRUE(p.has) << d.script;
    EXPECT_EQ(p.character, d.character) << d.script;
    EXPECT_EQ(p.scan, d.scan) << d.script;
  }
}

// The table itself for host keys that only some hosts can give (Pause, a character beyond
// ASCII), and what has no code.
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
  const struct {
    const char* name;
    HostKey key;
    bool has_code;
    int character, scan;
    bool is_break;
  } cases[] = {
      {"Up", named(NamedKey::up), true, 0, 0x48, false},
      {"F10", named(NamedKey::f10), true, 0, 0x44, false},
      {"Shift+F1", named(NamedKey::f1, true), true, 0, 0x54, false},
      {"Alt+F10", named(NamedKey::f10, false, false, true), true, 0, 0x71, false},
      {"F12", named(NamedKey::f12), true, 0, 0x86, false},
      {"Shift+Tab", named(NamedKey::tab, true), true, 0, 0x0F, false},
      {"Ctrl+Enter", named(NamedKey::enter, false, true), true, 10, 0x1C, false},
      {"Ctrl+Pause is Break", named(NamedKey::pause, false, true), true, 0, 0, true},
      {"Pause alone", named(NamedKey::pause), false, 0, 0, false},
      {"Ctrl+m", typed('m', true), true, 13, 0x32, false},
      {"Alt+a", typed('a', false, true), true, 0, 0x1E, false},
      {"Alt+1", typed('1', false, true), true, 0, 0x78, false},
      {"pound sign", typed(U'\u00A3'), true, 0x9C, 0, false},
      {"smiley glyph", typed(U'\u263A'), true, 0x01, 0, false},
      {"no code page 437 code", typed(U'\u20AC'), false, 0, 0, false},
  };
  for (const auto& c : cases) {
    const Pair p = of_host_key(c.key);
    EXPECT_EQ(p.has, c.has_code) << c.name;
    if (p.has) {
      EXPECT_EQ(p.character, c.character) << c.name;
      EXPECT_EQ(p.scan, c.scan) << c.name;
    }
    EXPECT_EQ(p.is_break, c.is_break) << c.name;
  }
}

}  // namespace
