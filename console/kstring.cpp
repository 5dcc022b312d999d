#include "console/kstring.h"

KString kstr(const char* text) {
  KString s;
  kstr_append(s, text);
  return s;
}

void kstr_clear(KString& s) { s.length = 0; }

void kstr_append(KString& s, uint8_t ch) {
  if (s.length < kstring_capacity) s.chars[s.length++] = ch;
}

void kstr_append(KString& s, const KString& tail) {
  for (int i = 0; i < tail.length; ++i) kstr_append(s, tail.chars[i]);
}

void kstr_append(KString& s, const char* tail) {
  for (; *tail != 0; ++tail) kstr_append(s, static_cast<uint8_t>(*tail));
}

bool kstr_equals(const KString& a, const KString& b) {
  if (a.length != b.length) return false;
  for (int i = 0; i < a.length; ++i)
    if (a.chars[i] != b.chars[i]) return false;
  return true;
}

bool kstr_equals(const KString& s, const char* text) {
  int i = 0;
  for (; text[i] != 0; ++i)
    if (i >= s.length || s.chars[i] != static_cast<uint8_t>(text[i])) return false;
  return i == s.length;
}

KString kstr_right(const KString& s, int n) {
  KString r;
  const int from = s.length > n ? s.length - n : 0;
  for (int i = from; i < s.length; ++i) kstr_append(r, s.chars[i]);
  return r;
}

void kstr_drop_last(KString& s, int n) {
  s.length = static_cast<uint8_t>(s.length > n ? s.length - n : 0);
}

bool kstr_contains(const KString& s, uint8_t ch) {
  for (int i = 0; i < s.length; ++i)
    if (s.chars[i] == ch) return true;
  return false;
}
