// One frame of the 80x25 text mode as the VGA's CRT controller scans it out: 400 scan lines
// from the start address, the first row entered at the preset row scan, each pixel a DAC
// index; then the DAC turned into colours by a 256-entry table. Nothing of the host: the
// window shows the result, the tests and the benchmark call it directly.
#pragma once
#include <cstdint>

#include "machine/glyphs.h"

constexpr int frame_width = 80 * glyph_width;    // 720
constexpr int frame_height = 25 * glyph_height;  // 400
// The frame's height at 4:3, as a monitor showed the 400 lines of the text mode.
constexpr int frame_aspect_height = frame_width * 3 / 4;  // 540

// What the CRT controller reads at the end of a retrace to scan out a frame.
struct CrtFrame {
  uint16_t start_address;   // in cells, as latched at the retrace's leading edge
  uint8_t preset_row_scan;  // scan line of the first row shown at the top
  uint16_t cursor_address;  // in cells from the start of screen memory
  uint8_t cursor_start;     // scan lines of the cursor; start > end shows none
  uint8_t cursor_end;
  int64_t frame;            // frame number, for the blink counters
};

// The frame the emulated PC shows now (frame number `frame`).
CrtFrame crt_frame_of_pc(int64_t frame);
// The same for the frame on the display now: the last one presented (frame 0 before any).
CrtFrame crt_frame_on_display();

// The cursor's blink: on for 8 frames, off for 8; characters with the blink bit: on for 16,
// off for 16. Both count from frame 0, as the VGA counts from power-on: bit 3 of the frame
// count switches the cursor, bit 4 the characters.
constexpr int64_t cursor_blink_bit = 8;
constexpr int64_t character_blink_bit = 16;
bool cursor_blink_on(int64_t frame);
bool character_blink_on(int64_t frame);

// Scans out text_memory (32 KiB of cells, wrapping at its end) into frame_width by
// frame_height DAC indices, row after row.
void scan_out_frame(const uint8_t* text_memory, const CrtFrame& crt, const GlyphTable& glyphs,
                    uint8_t* indices);

// The colour table of the DAC: entry i as 0x00RRGGBB, each 6-bit component widened to 8 bits
// by repeating its top bits, as the DAC's converter does, so that 63 is 255.
void dac_colour_table(const uint8_t* dac, uint32_t table[256]);

// Colours a scanned-out frame: pixels is frame_height rows of pitch_pixels, each 0x00RRGGBB.
void colour_frame(const uint8_t* indices, const uint32_t table[256], uint32_t* pixels,
                  int pitch_pixels);
