// The programs' strings: a length byte and up to 255 code page 437 characters, held in place
// with no heap. Appending past 255 characters drops the excess, as a length-prefixed string
// of that size does.
#pragma once
#include <cstdint>

constexpr int kstring_capacity = 255;

struct KString {
  uint8_t length = 0;
  uint8_t chars[kstring_capacity] = {};
};

KString kstr(const char* text);  // a constant text of the program (its bytes as they are)
void kstr_clear(KString& s);
void kstr_append(KString& s, uint8_t ch);
void kstr_append(KString& s, const KString& tail);
void kstr_append(KString& s, const char* tail);
bool kstr_equals(const KString& s, const char* text);
bool kstr_equals(const KString& a, const KString& b);
// The last n characters (all of s when it is shorter).
KString kstr_right(const KString& s, int n);
// Removes the last n characters (all of them when s is shorter).
void kstr_drop_last(KString& s, int n);
bool kstr_contains(const KString& s, uint8_t ch);
