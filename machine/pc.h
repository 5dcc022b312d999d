// The emulated PC: the hardware and BIOS state that the program logic reads and writes, kept
// as plain data (text screen memory, cursor, CRT controller, DAC, keyboard buffer, timer),
// plus the one way time passes: a wait on the host. Nothing here knows the host; each host
// (headless, terminal, window, door, web: the table in launch/host_table.cpp) reads this
// record to show it and feeds it keys.
#pragma once
#include <cstdint>

// Text screen memory: 32 KiB of cells, character then attribute, 80 cells a row.
constexpr int text_memory_bytes = 32768;
constexpr int text_columns = 80;

// Timing of the 80x25 text mode: 449 lines of 31.469 kHz make a frame of 70.086 Hz; the
// vertical retrace is its first two lines.
constexpr int64_t line_rate_hz = 31469;
constexpr int64_t lines_per_frame = 449;
constexpr int64_t retrace_lines = 2;

// The PC timer: 1193182 Hz divided by 65536, about 18.2065 ticks a second.
constexpr int64_t pit_hz = 1193182;
constexpr int64_t pit_divisor = 65536;

constexpr int keyboard_capacity = 15;  // what a BIOS buffer holds

struct Keystroke {
  uint8_t character;
  uint8_t scan;
};

struct Dac {
  uint8_t entries[768];  // 256 x red, green, blue, 6 bits each
  uint16_t read_index;   // next component to read (entry * 3 + component)
  uint16_t write_index;  // next component to write
};

struct Crtc {
  uint8_t index;             // the register that port 0x3D5 reaches, as chosen through 0x3D4
  uint16_t start_address;    // in cells
  uint8_t preset_row_scan;   // 0..15 (register 0x08, panning bits kept 0)
  uint8_t cursor_start;      // scan line; start > end hides the cursor
  uint8_t cursor_end;
  uint16_t latched_start;    // start address as taken at the last retrace's leading edge
};

// Whether a cursor shape shows at all: the CRT controller draws the cursor on the scan lines
// start..end of its cell, so a start after the end or below the 16 lines of a character cell
// leaves nothing to see. Blinking comes on top (scan_out.h).
constexpr bool cursor_shape_visible(uint8_t start, uint8_t end) {
  return start <= end && start < 16;
}

// The wall clock's value at time 0 of the run (clock.h reads it and sets it).
struct ClockStart {
  int64_t day;        // days since 1970-01-01
  int64_t us_of_day;  // microseconds since midnight
};

struct Pc {
  uint8_t text_memory[text_memory_bytes];
  int cursor_column;  // 1..80
  int cursor_row;     // 1..25
  Crtc crtc;
  Dac dac;
  Keystroke keyboard[keyboard_capacity];
  int keyboard_head;
  int keyboard_count;
  int break_presses;      // Ctrl+Break presses not yet looked at by the console
  int64_t scrolls;        // whole-screen scrolls so far (a terminal scrolls with them)
  int64_t clears;         // rows 1..25 blanked as a whole so far (mode sets, clears)
  int64_t now_us;         // time since the run began
  int64_t frames;         // frames presented
  int64_t ticks;          // timer ticks run
  int64_t ticks_due;      // timer ticks whose time has come
  void (*timer_handler)();  // who holds the timer tick (the music replay), or nobody
  ClockStart clock_start;
  bool runtime_error_stopping;  // a run-time error stop has begun (runtime_error.h)
};

extern Pc pc;

// Start of a run: blank rows 1..25 (spaces in 0x07), cursor visible at (1, 1), default
// palette, time 0 at the leading edge of a retrace.
void pc_reset();

// Mode 3 afresh (BIOS video service 00h): rows 1..25 blank in 0x07, start address and preset
// row scan 0, cursor at (1, 1) with the default shape, the default palette in the DAC.
void pc_set_mode_3();

// The VGA's default 256-colour palette and the attribute controller's map from the 16 text
// colours to DAC entries (0-5 -> 0-5, 6 -> 20, 7 -> 7, 8-15 -> 56-63).
extern const uint8_t vga_default_palette[768];
extern const uint8_t attribute_to_dac[16];

// Ports of the VGA that the program logic reaches: DAC 0x3C7, 0x3C8, 0x3C9, CRT controller
// 0x3D4/0x3D5 (registers 0x08, 0x0A, 0x0B, 0x0C, 0x0D), input status 0x3DA. OPL2 0x388/0x389
// go to the sound chip.
void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// Keyboard buffer (BIOS): a host pushes, the console pops.
bool keyboard_push(Keystroke k);  // false when the buffer is full (the key is dropped)
bool keyboard_peek(Keystroke* k);
bool keyboard_pop(Keystroke* k);
void keyboard_flush();
// A key pressed on the keyboard, as the BIOS takes it: into the buffer, or, when the buffer is
// full, dropped with the bell and counted (run_record.keys_dropped). A Ctrl+Break press is
// also noted for the console. Every host delivers its keys through here.
void deliver_key(Keystroke k, bool is_break = false);
// A key lost on its way to the keyboard (a host's own queue is full): the same bell and count.
void drop_key();

// Time. The frame and tick grids start at time 0.
int64_t frame_start_us(int64_t frame);  // leading edge of retrace `frame`
int64_t retrace_end_us(int64_t frame);
int64_t tick_us(int64_t tick);
bool in_retrace(int64_t t_us);

// The waits of the program logic. Every wait goes through the host: it is where time
// passes, keys arrive, timer ticks run and frames are presented.
void pc_wait_until(int64_t t_us);
void pc_wait_for_key();           // returns when the keyboard buffer holds a keystroke
void pc_note_key_poll();          // a read or poll found the buffer empty (key scripts time on it)
void pc_bell();

// The DAC's ports as functions (used by port_out/port_in and by the mode set).
void dac_load_default();
void dac_set_read_index(uint8_t entry);
void dac_set_write_index(uint8_t entry);
uint8_t dac_read_data();
void dac_write_data(uint8_t value);

// BIOS video services the console uses on the text screen (rows 1..25).
void bios_scroll_up(uint8_t attribute);     // rows 2..25 up one, row 25 blank
void bios_clear(uint8_t attribute);         // rows 1..25 blank

// The input status register's retrace bit, waited on without spinning.
int64_t frame_at(int64_t t_us);   // the frame whose retrace began last at or before t
void vga_wait_while_retrace();    // returns at once outside a retrace
void vga_wait_until_retrace();    // returns at once inside a retrace
