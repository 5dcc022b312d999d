// Tune sources, line by line. The module they give is laid out as the tracker keeps it
// (music/hsc_layout.h).
// Every check that a player would otherwise trip over at run time is made here: a pattern the
// order list names but the source lacks, a jump into nowhere, an effect the tracker lacks.
#include "tools/tune_source.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "music/hsc_layout.h"

namespace {

constexpr int max_orders = 49;  // jump targets count from 49 up as 0

struct Parser {
  std::string path;
  int line = 0;
  std::string error;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(hsc_pattern_offset, 0);
  std::map<std::string, int> instrument_names;
  std::vector<bool> instrument_defined = std::vector<bool>(hsc_instruments, false);
  std::vector<bool> pattern_defined = std::vector<bool>(hsc_max_patterns, false);
  std::vector<int> orders;
  int loop_position = 0;
  bool order_given = false;
  int pattern = -1;     // the pattern whose rows follow, or -1
  int last_row = -1;
  int instrument = -1;  // the instrument whose settings follow, or -1
  int operators_given = 0;
  int order_line = 0;
  struct Jump { int line; int target; };
  std::vector<Jump> jumps;  // the Dx effects, checked against the order list at the end

  bool fail(const std::string& message) {
    if (error.empty()) error = path + ":" + std::to_string(line) + ": " + message;
    return false;
  }
};

std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool number_in(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int v = std::atoi(text.c_str());
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint8_t& instrument_byte(Parser& p, int which) { return p.bytes[p.instrument * 12 + which]; }

// "modulator" or "carrier" followed by name=value settings and flags.
bool parse_operator(Parser& p, const std::vector<std::string>& words) {
  const bool carrier = words[0] == "carrier";
  int character = 0, level = 0, ksl = 0, attack = 0, decay = 0, sustain = 0, release = 0, wave = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "am") { character |= 0x80; continue; }
    if (w == "vib") { character |= 0x40; continue; }
    if (w == "hold") { character |= 0x20; continue; }
    if (w == "ksr") { character |= 0x10; continue; }
    const size_t eq = w.find('=');
    if (eq == std::string::npos) return p.fail("unknown operator setting '" + w + "'");
    const std::string name = w.substr(0, eq), value = w.substr(eq + 1);
    struct Field { const char* name; int high; int* target; };
    int mult = -1;
    const Field fields[] = {{"mult", 15, &mult}, {"level", 63, &level}, {"ksl", 3, &ksl},
                            {"attack", 15, &attack}, {"decay", 15, &decay},
                            {"sustain", 15, &sustain}, {"release", 15, &release},
                            {"wave", 3, &wave}};
    bool known = false;
    for (const Field& f : fields) {
      if (name != f.name) continue;
      known = true;
      if (!number_in(value, 0, f.high, f.target))
        return p.fail(name + " must be 0.." + std::to_string(f.high) + ", not '" + value + "'");
    }
    if (!known) return p.fail("unknown operator setting '" + name + "'");
    if (mult >= 0) character |= mult;
  }
  // The module keeps the key scale level so that the tracker's load turns it into the chip's.
  const int ksl_bits = ksl << 6;
  const int stored_level = (ksl_bits ^ ((ksl_bits & 0x40) << 1)) | level;
  instrument_byte(p, carrier ? 0 : 1) = static_cast<uint8_t>(character);
  instrument_byte(p, carrier ? 2 : 3) = static_cast<uint8_t>(stored_level);
  instrument_byte(p, carrier ? 4 : 5) = static_cast<uint8_t>(attack << 4 | decay);
  instrument_byte(p, carrier ? 6 : 7) = static_cast<uint8_t>(sustain << 4 | release);
  instrument_byte(p, carrier ? 9 : 10) = static_cast<uint8_t>(wave);
  p.operators_given |= carrier ? 2 : 1;
  return true;
}

// "feedback=N", "fm" or "additive", "finetune=N".
bool parse_channel_settings(Parser& p, const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    int v = 0;
    if (w == "fm") {
      instrument_byte(p, 8) &= ~1;
    } else if (w == "additive") {
      instrument_byte(p, 8) |= 1;
    } else if (w.rfind("feedback=", 0) == 0) {
      if (!number_in(w.substr(9), 0, 7, &v)) return p.fail("feedback must be 0..7");
      instrument_byte(p, 8) = static_cast<uint8_t>((instrument_byte(p, 8) & 1) | v << 1);
    } else if (w.rfind("finetune=", 0) == 0) {
      if (!number_in(w.substr(9), 0, 15, &v)) return p.fail("finetune must be 0..15");
      instrument_byte(p, 11) = static_cast<uint8_t>(v << 4);
    } else {
      return p.fail("unknown instrument setting '" + w + "'");
    }
  }
  return true;
}

bool close_instrument(Parser& p) {
  if (p.instrument >= 0 && p.operators_given != 3)
    return p.fail("instrument " + std::to_string(p.instrument) +
                  " needs both a modulator and a carrier line");
  p.instrument = -1;
  return true;
}

bool parse_instrument_header(Parser& p, const std::vector<std::string>& words) {
  if (!close_instrument(p)) return false;
  p.pattern = -1;
  int number = 0;
  if (words.size() != 3 || !number_in(words[1], 0, hsc_instruments - 1, &number))
    return p.fail("expected 'instrument NUMBER NAME' with NUMBER 0..127");
  if (p.instrument_defined[number])
    return p.fail("instrument " + std::to_string(number) + " is defined twice");
  if (p.instrument_names.contains(words[2])) return p.fail("instrument name '" + words[2] + "' is taken");
  p.instrument_defined[number] = true;
  p.instrument_names[words[2]] = number;
  p.instrument = number;
  p.operators_given = 0;
  return true;
}

bool parse_order(Parser& p, const std::vector<std::string>& words) {
  if (!close_instrument(p)) return false;
  p.pattern = -1;
  if (p.order_given) return p.fail("the order list is given twice");
  p.order_given = true;
  p.order_line = p.line;
  for (size_t i = 1; i < words.size(); ++i) {
    int v = 0;
    if (words[i] == "loop") {
      if (i + 2 != words.size() || !number_in(words[i + 1], 0, max_orders - 1, &v))
        return p.fail("expected 'loop POSITION' at the end of the order list");
      p.loop_position = v;
      break;
    }
    if (!number_in(words[i], 0, hsc_max_patterns - 1, &v))
      return p.fail("pattern numbers are 0.." + std::to_string(hsc_max_patterns - 1) + ", not '" +
                    words[i] + "'");
    p.orders.push_back(v);
  }
  if (p.orders.empty()) return p.fail("the order list names no pattern");
  if (static_cast<int>(p.orders.size()) > max_orders)
    return p.fail("the order list holds at most " + std::to_string(max_orders) + " patterns");
  if (p.loop_position >= static_cast<int>(p.orders.size()))
    return p.fail("the loop position is past the end of the order list");
  return true;
}

bool parse_pattern_header(Parser& p, const std::vector<std::string>& words) {
  if (!close_instrument(p)) return false;
  int number = 0;
  if (words.size() != 2 || !number_in(words[1], 0, hsc_max_patterns - 1, &number))
    return p.fail("expected 'pattern NUMBER' with NUMBER 0.." + std::to_string(hsc_max_patterns - 1));
  if (p.pattern_defined[number]) return p.fail("pattern " + std::to_string(number) + " is defined twice");
  p.pattern_defined[number] = true;
  p.pattern = number;
  p.last_row = -1;
  const size_t needed = hsc_pattern_offset + static_cast<size_t>(number + 1) * hsc_pattern_bytes;
  if (p.bytes.size() < needed) p.bytes.resize(needed, 0);
  return true;
}

// A note: C-4, C#4 .. B-7 (octave = the chip's block), "---" none, "off" key off, "@name" or
// "@number" loads an instrument into the channel.
bool parse_note(Parser& p, const std::string& text, int chan, uint8_t* note, int* instrument) {
  static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
  *instrument = -1;
  if (text == "---") { *note = 0; return true; }
  if (text == "off") { *note = 0x7F; return true; }
  if (text[0] == '@') {
    const std::string name = text.substr(1);
    int v = 0;
    if (p.instrument_names.contains(name)) v = p.instrument_names[name];
    else if (!number_in(name, 0, hsc_instruments - 1, &v))
      return p.fail("channel " + std::to_string(chan) + ": unknown instrument '" + name + "'");
    *instrument = v;
    *note = 0x80;
    return true;
  }
  if (text.size() == 3 && text[2] >= '0' && text[2] <= '7') {
    for (int i = 0; i < 12; ++i) {
      if (text.compare(0, 2, names[i]) != 0) continue;
      *note = static_cast<uint8_t>(1 + (text[2] - '0') * 12 + i);
      return true;
    }
  }
  return p.fail("channel " + std::to_string(chan) + ": '" + text +
                "' is not a note (C-4, C#4, ---, off or @instrument)");
}

// The tracker's effects: 01 break, 03 fade in, 05/06 rhythm mode on/off, 1x/2x slide up/down,
// 6x feedback, Ax/Bx/Cx carrier/modulator/both level, Dx jump to position x + 1, Fx speed x + 1.
bool parse_effect(Parser& p, const std::string& text, int chan, uint8_t* effect) {
  if (text == "..") { *effect = 0; return true; }
  const int hi = text.size() == 2 ? hex_digit(text[0]) : -1;
  const int lo = text.size() == 2 ? hex_digit(text[1]) : -1;
  if (hi < 0 || lo < 0) return p.fail("channel " + std::to_string(chan) + ": '" + text + "' is not an effect");
  const int v = hi << 4 | lo;
  const bool known = v == 0x01 || v == 0x03 || v == 0x05 || v == 0x06 || hi == 1 || hi == 2 ||
                     hi == 6 || hi == 0xA || hi == 0xB || hi == 0xC || hi == 0xD || hi == 0xF;
  if (!known) return p.fail("channel " + std::to_string(chan) + ": effect " + text + " is not one the tracker plays");
  *effect = static_cast<uint8_t>(v);
  return true;
}

// "NN | cell | ... | cell": a row number 00..63, then nine cells of "NOTE [EFFECT]".
bool parse_row(Parser& p, const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(text.substr(start, bar - start));
  parts.push_back(text.substr(start));
  int row = 0;
  const std::vector<std::string> head = split(parts[0]);
  if (head.size() != 1 || !number_in(head[0], 0, hsc_rows - 1, &row)) return p.fail("a row starts with its number 00..63");
  if (row <= p.last_row) return p.fail("row " + head[0] + " comes after row " + std::to_string(p.last_row));
  p.last_row = row;
  if (parts.size() != hsc_channels + 1)
    return p.fail("a row has 9 cells, this one " + std::to_string(parts.size() - 1));
  for (int chan = 0; chan < hsc_channels; ++chan) {
    const std::vector<std::string> cell = split(parts[chan + 1]);
    if (cell.empty() || cell.size() > 2)
      return p.fail("channel " + std::to_string(chan) + ": a cell is a note and an optional effect");
    uint8_t note = 0, effect = 0;
    int instrument = -1;
    if (!parse_note(p, cell[0], chan, &note, &instrument)) return false;
    if (cell.size() == 2 && !parse_effect(p, cell[1], chan, &effect)) return false;
    if (instrument < 0 && (effect & 0xF0) == 0xD0) p.jumps.push_back({p.line, (effect & 0x0F) + 1});
    if (instrument >= 0) {
      if (effect != 0) return p.fail("channel " + std::to_string(chan) + ": an instrument load takes no effect");
      effect = static_cast<uint8_t>(instrument);
    }
    const size_t at = hsc_pattern_offset + static_cast<size_t>(p.pattern) * hsc_pattern_bytes +
                      (row * hsc_channels + chan) * hsc_cell_bytes;
    p.bytes[at] = note;
    p.bytes[at + 1] = effect;
  }
  return true;
}

bool parse_line(Parser& p, const std::string& raw) {
  // A comment runs from a '#' that starts a word to the line's end (C#4 is a note).
  size_t hash = raw.find('#');
  while (hash != std::string::npos && hash > 0 && !std::isspace(static_cast<unsigned char>(raw[hash - 1])))
    hash = raw.find('#', hash + 1);
  const std::string text = hash == std::string::npos ? raw : raw.substr(0, hash);
  const std::vector<std::string> words = split(text);
  if (words.empty()) return true;
  const std::string& w = words[0];
  if (w == "instrument") return parse_instrument_header(p, words);
  if (w == "pattern") return parse_pattern_header(p, words);
  if (w == "order") return parse_order(p, words);
  if (w == "modulator" || w == "carrier") {
    if (p.instrument < 0) return p.fail("'" + w + "' outside an instrument");
    return parse_operator(p, words);
  }
  if (p.instrument >= 0) return parse_channel_settings(p, words);
  if (p.pattern >= 0) return parse_row(p, text);
  return p.fail("expected 'instrument', 'pattern' or 'order', not '" + w + "'");
}

// The checks that need the whole source.
bool check_module(Parser& p) {
  if (!close_instrument(p)) return false;
  if (!p.order_given) return p.fail("the source has no order list");
  for (const Parser::Jump& jump : p.jumps) {
    // A jump (Dx) must land on a pattern: position x + 1 inside the list, or its end.
    if (jump.target <= static_cast<int>(p.orders.size())) continue;
    p.line = jump.line;
    return p.fail("the jump goes to position " + std::to_string(jump.target) +
                  ", past the order list");
  }
  p.line = p.order_line;
  for (int i = 0; i < 9; ++i)
    if (!p.instrument_defined[i])
      return p.fail("instrument " + std::to_string(i) + " is missing: channel " +
                    std::to_string(i) + " starts with it");
  for (int number : p.orders)
    if (!p.pattern_defined[number])
      return p.fail("the order list names pattern " + std::to_string(number) +
                    ", which is not defined");
  return true;
}

}  // namespace

bool parse_tune_source(const std::string& path, const std::string& text,
                       std::vector<uint8_t>* module, std::string* error) {
  Parser p;
  p.path = path;
  std::istringstream in(text);
  std::string line;
  bool ok = true;
  while (ok && std::getline(in, line)) {
    ++p.line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ok = parse_line(p, line);
  }
  if (ok) ok = check_module(p);
  if (!ok) {
    *error = p.error;
    return false;
  }
  for (int i = 0; i < hsc_positions; ++i) p.bytes[hsc_order_offset + i] = 0xFF;
  for (size_t i = 0; i < p.orders.size(); ++i) p.bytes[hsc_order_offset + i] = static_cast<uint8_t>(p.orders[i]);
  // Play goes back to the loop position after the last pattern: 0xFF is the way back to 0.
  if (p.loop_position != 0) p.bytes[hsc_order_offset + p.orders.size()] = static_cast<uint8_t>(0x80 + p.loop_position);
  *module = p.bytes;
  return true;
}
