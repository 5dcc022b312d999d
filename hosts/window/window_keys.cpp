// Key presses of the window as host keys: the named keys by SDL key code, Alt with a
// character by the key's position (an SDL scan code), Ctrl with a character by the layout's
// key code. The keypad without Num Lock gives its cursor keys, as a PC keypad does.
#include "hosts/window/window_keys.h"

#include "machine/cp437.h"

namespace {

struct NamedSdlKey {
  SDL_Keycode sym;
  NamedKey key;
};

const NamedSdlKey named_sdl_keys[] = {
    {SDLK_RETURN, NamedKey::enter},     {SDLK_KP_ENTER, NamedKey::enter},
    {SDLK_TAB, NamedKey::tab},          {SDLK_BACKSPACE, NamedKey::backspace},
    {SDLK_ESCAPE, NamedKey::escape},    {SDLK_UP, NamedKey::up},
    {SDLK_DOWN, NamedKey::down},        {SDLK_LEFT, NamedKey::left},
    {SDLK_RIGHT, NamedKey::right},      {SDLK_HOME, NamedKey::home},
    {SDLK_END, NamedKey::end},          {SDLK_PAGEUP, NamedKey::page_up},
    {SDLK_PAGEDOWN, NamedKey::page_down}, {SDLK_INSERT, NamedKey::insert},
    {SDLK_DELETE, NamedKey::del},       {SDLK_F1, NamedKey::f1},
    {SDLK_F2, NamedKey::f2},            {SDLK_F3, NamedKey::f3},
    {SDLK_F4, NamedKey::f4},            {SDLK_F5, NamedKey::f5},
    {SDLK_F6, NamedKey::f6},            {SDLK_F7, NamedKey::f7},
    {SDLK_F8, NamedKey::f8},            {SDLK_F9, NamedKey::f9},
    {SDLK_F10, NamedKey::f10},          {SDLK_F11, NamedKey::f11},
    {SDLK_F12, NamedKey::f12},          {SDLK_PAUSE, NamedKey::pause},
};

// The keypad's cursor keys, read while Num Lock is off.
const NamedSdlKey keypad_keys[] = {
    {SDLK_KP_8, NamedKey::up},        {SDLK_KP_2, NamedKey::down},
    {SDLK_KP_4, NamedKey::left},      {SDLK_KP_6, NamedKey::right},
    {SDLK_KP_7, NamedKey::home},      {SDLK_KP_1, NamedKey::end},
    {SDLK_KP_9, NamedKey::page_up},   {SDLK_KP_3, NamedKey::page_down},
    {SDLK_KP_0, NamedKey::insert},    {SDLK_KP_PERIOD, NamedKey::del},
};

template <int n>
NamedKey find_named(const NamedSdlKey (&table)[n], SDL_Keycode sym) {
  for (const NamedSdlKey& k : table)
    if (k.sym == sym) return k.key;
  return NamedKey::none;
}

}  // namespace

char32_t us_key_character(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return U'a' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return U'1' + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return U'0';
    case SDL_SCANCODE_SPACE: return U' ';
    case SDL_SCANCODE_MINUS: return U'-';
    case SDL_SCANCODE_EQUALS: return U'=';
    case SDL_SCANCODE_LEFTBRACKET: return U'[';
    case SDL_SCANCODE_RIGHTBRACKET: return U']';
    case SDL_SCANCODE_BACKSLASH: return U'\\';
    case SDL_SCANCODE_SEMICOLON: return U';';
    case SDL_SCANCODE_APOSTROPHE: return U'\'';
    case SDL_SCANCODE_GRAVE: return U'`';
    case SDL_SCANCODE_COMMA: return U',';
    case SDL_SCANCODE_PERIOD: return U'.';
    case SDL_SCANCODE_SLASH: return U'/';
    default: return 0;
  }
}

bool host_key_of_press(const SDL_Keysym& key, HostKey* out) {
  *out = HostKey{};
  out->shift = (key.mod & KMOD_SHIFT) != 0;
  out->ctrl = (key.mod & KMOD_CTRL) != 0;
  // AltGr types characters on many layouts; those come as text input.
  out->alt = (key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_MODE) == 0;
  // Ctrl+Pause is sent as Break by some hosts; the key's position is the same.
  out->key = key.scancode == SDL_SCANCODE_PAUSE ? NamedKey::pause : find_named(named_sdl_keys, key.sym);
  if (out->key == NamedKey::none && (key.mod & KMOD_NUM) == 0) out->key = find_named(keypad_keys, key.sym);
  if (out->key != NamedKey::none) return true;
  if (out->alt) {
    out->character = us_key_character(key.scancode);
    return out->character != 0;
  }
  if (out->ctrl && key.sym >= 0x20 && key.sym < 0x7F) {
    out->character = static_cast<char32_t>(key.sym);
    return true;
  }
  return false;
}

size_t host_key_of_text(const char* text, size_t n, HostKey* out) {
  *out = HostKey{};
  char32_t cp = 0;
  const size_t used = utf8_decode(text, n, &cp);
  out->character = cp;
  return used;
}
