// The messages between a session and its page, all binary WebSocket messages whose first byte
// says what they are; numbers are little-endian. The page's script (web/page/page.js) reads and
// writes the same layouts, a change of layout here is a change there; the numbers below reach
// the page in page_constants.js, which tools/page_constants.cpp writes from this header.
//
// Session to page:
//   hello   1, u8 9, u8 16, 256 x 16 u16 glyph rows (bit 8 the leftmost pixel), the program's name
//   frame   2, u32 frame number, u8 parts, then the parts present in this order:
//             crtc   u16 start address (cells), u8 preset row scan
//             cursor u16 cursor address (cells), u8 start scan line, u8 end scan line
//             dac    u16 runs; each u8 first entry, u16 entries (1..256), 3 bytes an entry
//             dac step (in place of dac) the last frame's change of the DAC again, each of the
//                    768 components moved by its own change then, kept within 0..63; then
//                    u16 components that do otherwise, each u16 component (0..767), u8 value
//             cells  u16 runs; each u16 first cell, u16 cells, 2 bytes a cell
//   sound   3, groups of the chip's register writes: u32 sample of the chip's 49716 Hz clock
//             since the session began, u8 writes (1..255), that many (u8 register, u8 value);
//             register 0 is the chip's reset. Sent as the writes are made.
//   bell    4
//   end     5, u8 why, a line of UTF-8 for the visitor
//   saved   6, u8 length of the address, the file's download address relative to the page
//             (ASCII), the file's name (UTF-8): sent when a form is saved
// Page to session:
//   keys    1, then 6 bytes a key: u8 named key (NamedKey's number in machine/pc_keys.h, 0 for a
//           character), u8 modifiers, u32 character (Unicode)
//   sound   2, u8 1 to hear the tunes, 0 for silence
//   paste   3, UTF-8 text, typed as keys one after another as the program asks for them
#pragma once
#include <cstdint>

#include "machine/register_stream.h"

enum class PageMessage : uint8_t { hello = 1, frame = 2, sound = sound_message_type, bell = 4, end = 5, saved = 6 };
enum class VisitorMessage : uint8_t { keys = 1, sound = 2, paste = 3 };

// The parts of a frame message.
constexpr uint8_t frame_part_crtc = 1;
constexpr uint8_t frame_part_cursor = 2;
constexpr uint8_t frame_part_dac = 4;
constexpr uint8_t frame_part_cells = 8;
constexpr uint8_t frame_part_dac_step = 16;

// Modifier bits of a key.
constexpr uint8_t key_shift = 1;
constexpr uint8_t key_ctrl = 2;
constexpr uint8_t key_alt = 4;
constexpr int key_record_bytes = 6;

// Why a session ended, as the end message says.
enum class SessionEnd : uint8_t { program_ended = 1, idle = 2, time_up = 3, full = 4, shutdown = 5, error = 6 };

// The largest message a page may send: a paste of a few screens of text.
constexpr int visitor_message_max_bytes = 8192;

// The address of a session's saved file: download/KEY/NAME, where KEY is the session's
// download key (128 random bits as 32 hexadecimal digits, known to the server and to the
// session alone) and NAME the file's name, percent-encoded.
constexpr const char* download_path = "/download/";
constexpr int download_key_chars = 32;
// The session's download key comes in its environment, never on its command line.
constexpr const char* download_key_variable = "KWZ_DOWNLOAD_KEY";
