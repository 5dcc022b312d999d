// The window's keys described as host keys for the one PC key table (machine/pc_keys.h).
// SDL reports a press twice for a typed character, as a key event and as text input; a
// character goes by its text, unless Ctrl or Alt is held, when it goes by the key.
#pragma once
#include <SDL.h>

#include <cstddef>

#include "machine/pc_keys.h"

// The host key of a key press; false when the press is left to the text input that follows
// it (a character without Ctrl or Alt) or is none of the keys a PC keyboard has.
bool host_key_of_press(const SDL_Keysym& key, HostKey* out);

// The host key of the first character of text input (UTF-8, n bytes); returns the bytes it
// took, 0 at the end or at a malformed sequence.
size_t host_key_of_text(const char* text, size_t n, HostKey* out);

// The character key of the US layout at an SDL scan code (a letter, digit or punctuation, in
// lower case), or 0. Alt+letter is that key's PC scan code whatever the host's layout.
char32_t us_key_character(SDL_Scancode scancode);
