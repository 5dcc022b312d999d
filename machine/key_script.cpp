// The key script grammar and its table of named keys, each with the character code and scan
// code that a PC keyboard delivers for it.
#include "machine/key_script.h"

#include <cstdio>
#include <cstring>

namespace {

struct NamedKey {
  const char* name;
  uint8_t character;
  uint8_t scan;
};

const NamedKey named_keys[] = {
    {"Enter", 13, 0x1C}, {"Tab", 9, 0x0F},    {"S-Tab", 0, 0x0F},  {"Esc", 27, 0x01},
    {"BS", 8, 0x0E},     {"Space", 32, 0x39}, {"Up", 0, 0x48},     {"Down", 0, 0x50},
    {"Left", 0, 0x4B},   {"Right", 0, 0x4D},  {"Home", 0, 0x47},   {"End", 0, 0x4F},
    {"Del", 0, 0x53},    {"F1", 0, 0x3B},     {"F2", 0, 0x3C},     {"F3", 0, 0x3D},
    {"F4", 0, 0x3E},     {"F5", 0, 0x3F},     {"F6", 0, 0x40},     {"F7", 0, 0x41},
    {"F8", 0, 0x42},     {"F9", 0, 0x43},     {"F10", 0, 0x44},    {"lt", '<', 0x33},
};

// Scan codes of the letters a..z on a PC keyboard.
const uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

bool parse_hex_byte(const std::string& s, uint8_t* value) {
  if (s.empty() || s.size() > 2) return false;
  unsigned v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
    else return false;
  }
  if (v == 0) return false;
  *value = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

bool parse_milliseconds(const std::string& text, int64_t* value) {
  if (text.empty() || text.size() > 9) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

bool parse_key_script(const std::string& text, bool from_file, std::vector<ScriptKey>* out,
                      std::string* error) {
  out->clear();
  int64_t wait_ms = 0;
  int64_t at_ms = -1;
  size_t line = 1;
  size_t line_start = 0;
  auto position = [&](size_t i) {
    if (from_file) return "line " + std::to_string(line) + ", column " + std::to_string(i - line_start + 1);
    return "position " + std::to_string(i + 1);
  };
  auto add = [&](uint8_t character, uint8_t scan, bool is_break) {
    out->push_back({{character, scan}, is_break, wait_ms, at_ms});
    wait_ms = 0;
    at_ms = -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (from_file && (c == '\n' || c == '\r')) {
      if (c == '\n') {
        ++line;
        line_start = i + 1;
      }
      continue;
    }
    if (c != '<') {
      if (c < 0x20 || c > 0x7E) {
        char shown[8];
        std::snprintf(shown, sizeof shown, "0x%02X", c);
        *error = "key script: byte " + std::string(shown) + " at " + position(i) +
                 " is not printable ASCII (write it as <x:HH>)";
        return false;
      }
      uint8_t scan = 0;
      if (c >= 'a' && c <= 'z') scan = letter_scan[c - 'a'];
      if (c >= 'A' && c <= 'Z') scan = letter_scan[c - 'A'];
      if (c == ' ') scan = 0x39;
      add(static_cast<uint8_t>(c), scan, false);
      continue;
    }
    const size_t close = text.find('>', i);
    const size_t newline = text.find('\n', i);
    if (close == std::string::npos || (newline != std::string::npos && newline < close)) {
      *error = "key script: '<' at " + position(i) + " has no closing '>' (write '<' as <lt>)";
      return false;
    }
    const std::string token = text.substr(i + 1, close - i - 1);
    const std::string shown = "<" + token + ">";
    bool known = false;
    for (const NamedKey& k : named_keys) {
      if (token == k.name) {
        add(k.character, k.scan, false);
        known = true;
        break;
      }
    }
    if (!known && token.size() == 3 && token.compare(0, 2, "C-") == 0 && token[2] >= 'a' &&
        token[2] <= 'z') {
      add(static_cast<uint8_t>(token[2] - 'a' + 1), letter_scan[token[2] - 'a'], false);
      known = true;
    }
    if (!known && token == "Break") {
      add(0, 0, true);
      known = true;
    }
    if (!known && token.compare(0, 2, "x:") == 0) {
      uint8_t v;
      if (!parse_hex_byte(token.substr(2), &v)) {
        *error = "key script: " + shown + " at " + position(i) + " needs a hex byte 01..FF";
        return false;
      }
      add(v, 0, false);
      known = true;
    }
    if (!known && token.compare(0, 5, "scan:") == 0) {
      uint8_t v;
      if (!parse_hex_byte(token.substr(5), &v)) {
        *error = "key script: " + shown + " at " + position(i) + " needs a hex byte 01..FF";
        return false;
      }
      add(0, v, false);
      known = true;
    }
    if (!known && (token.compare(0, 5, "wait:") == 0 || token.compare(0, 3, "at:") == 0)) {
      const bool is_wait = token[0] == 'w';
      int64_t ms;
      if (!parse_milliseconds(token.substr(is_wait ? 5 : 3), &ms)) {
        *error = "key script: " + shown + " at " + position(i) +
                 " needs a number of milliseconds";
        return false;
      }
      if (is_wait) wait_ms += ms;
      else at_ms = ms;
      known = true;
    }
    if (!known) {
      *error = "key script: unknown key " + shown + " at " + position(i);
      return false;
    }
    i = close;
  }
  return true;
}
