// Writes the web page's constants from the machine and the web host: the picture's geometry,
// the scan-out's blink bits and the attribute controller's map, the chip's rate, the numbers of
// the named keys, and the messages' numbers and layout of hosts/web/page_protocol.h. The page's
// scripts (web/page/) read them as KwzConstants, so that each fact stands in the C++ alone;
// page_compiler compiles the file in beside them, served as /page_constants.js.
// Usage: page_constants OUT.js
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/web/page_protocol.h"
#include "machine/audio.h"
#include "machine/colour.h"
#include "machine/glyphs.h"
#include "machine/pc.h"
#include "machine/pc_keys.h"
#include "machine/scan_out.h"
#include "tools/source_file.h"

namespace {

struct Entry {
  const char* name;
  int64_t value;
};

// The browser's names of the keys (KeyboardEvent.key) that the page sends as named keys. F11
// and F12 stay the browser's (full screen, its tools), so the page sends none.
struct BrowserKey {
  const char* name;
  NamedKey key;
};
constexpr BrowserKey browser_keys[] = {
    {"Enter", NamedKey::enter},       {"Tab", NamedKey::tab},       {"Backspace", NamedKey::backspace},
    {"Escape", NamedKey::escape},     {"ArrowUp", NamedKey::up},    {"ArrowDown", NamedKey::down},
    {"ArrowLeft", NamedKey::left},    {"ArrowRight", NamedKey::right}, {"Home", NamedKey::home},
    {"End", NamedKey::end},           {"PageUp", NamedKey::page_up}, {"PageDown", NamedKey::page_down},
    {"Insert", NamedKey::insert},     {"Delete", NamedKey::del},    {"F1", NamedKey::f1},
    {"F2", NamedKey::f2},             {"F3", NamedKey::f3},         {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},             {"F6", NamedKey::f6},         {"F7", NamedKey::f7},
    {"F8", NamedKey::f8},             {"F9", NamedKey::f9},         {"F10", NamedKey::f10},
    {"Pause", NamedKey::pause},
};

template <typename T>
int64_t number(T value) {
  return static_cast<int64_t>(value);
}

// One member of the object: `  name: {a: 1, b: 2},`.
std::string object(const char* name, const std::vector<Entry>& entries) {
  std::string text = std::string("  ") + name + ": {";
  for (size_t i = 0; i < entries.size(); ++i)
    text += (i == 0 ? "" : ", ") + std::string(entries[i].name) + ": " + std::to_string(entries[i].value);
  return text + "},\n";
}

std::string value(const char* name, int64_t v) { return std::string("  ") + name + ": " + std::to_string(v) + ",\n"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_constants OUT.js\n");
    return 2;
  }
  std::string out =
      "// Made by tools/page_constants from the machine's and the web host's headers; not edited by hand.\n"
      "'use strict';\n\nglobalThis.KwzConstants = Object.freeze({\n";
  out += "  // The picture: 80 columns of 9x16 cells, 720x400, and its height at 4:3.\n";
  out += value("frameWidth", frame_width);
  out += value("frameHeight", frame_height);
  out += value("aspectHeight", frame_aspect_height);
  out += value("columns", text_columns);
  out += value("glyphWidth", glyph_width);
  out += value("glyphHeight", glyph_height);
  out += value("glyphCount", sizeof GlyphTable::rows / sizeof GlyphTable::rows[0]);
  out += value("textMemoryCells", text_memory_bytes / 2);
  out += value("dacComponents", sizeof Dac::entries);
  out += value("cursorBlinkBit", cursor_blink_bit);
  out += value("characterBlinkBit", character_blink_bit);
  out += "  attributeToDac: [";
  for (size_t i = 0; i < sizeof attribute_to_dac; ++i) out += (i == 0 ? "" : ", ") + std::to_string(attribute_to_dac[i]);
  out += "],\n";
  out += "  // Each 6-bit DAC component at 8 bits, as the DAC's converter widens it.\n  dacLevels: [";
  for (int v = 0; v < 64; ++v) out += (v == 0 ? "" : ", ") + std::to_string(dac_widen(static_cast<uint8_t>(v)));
  out += "],\n";
  out += "  // The chip's samples a second.\n";
  out += value("opl2RateHz", opl2_rate_hz);
  out += "  // NamedKey's number of each key the page sends by name, by the browser's name of it.\n";
  std::vector<Entry> keys;
  for (const BrowserKey& k : browser_keys) keys.push_back({k.name, number(k.key)});
  out += object("namedKeys", keys);
  out += "  // The messages (hosts/web/page_protocol.h).\n";
  out += object("pageMessage", {{"hello", number(PageMessage::hello)},
                                {"frame", number(PageMessage::frame)},
                                {"sound", number(PageMessage::sound)},
                                {"bell", number(PageMessage::bell)},
                                {"end", number(PageMessage::end)},
                                {"saved", number(PageMessage::saved)}});
  out += object("visitorMessage", {{"keys", number(VisitorMessage::keys)},
                                   {"sound", number(VisitorMessage::sound)},
                                   {"paste", number(VisitorMessage::paste)}});
  out += object("framePart", {{"crtc", frame_part_crtc},
                              {"cursor", frame_part_cursor},
                              {"dac", frame_part_dac},
                              {"cells", frame_part_cells},
                              {"dacStep", frame_part_dac_step}});
  out += object("keyModifier", {{"shift", key_shift}, {"ctrl", key_ctrl}, {"alt", key_alt}});
  out += value("keyRecordBytes", key_record_bytes);
  out += object("sessionEnd", {{"programEnded", number(SessionEnd::program_ended)},
                               {"idle", number(SessionEnd::idle)},
                               {"timeUp", number(SessionEnd::time_up)},
                               {"full", number(SessionEnd::full)},
                               {"shutdown", number(SessionEnd::shutdown)},
                               {"error", number(SessionEnd::error)}});
  out += value("visitorMessageMaxBytes", visitor_message_max_bytes);
  out += "});\n";
  return write_output_file(argv[1], out) ? 0 : 1;
}
