// The window's pieces that need no display: the scan-out against a pixel-by-pixel model of
// the CRT controller built here from the glyph table, the DAC's colours, the layout in a
// window of any size, the window's keys as PC keystrokes, the printed last screen and the
// beep's samples.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/glyphs.h"
#include "machine/pc.h"
#include "hosts/window/window_bell.h"
#include "machine/scan_out.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_last_screen.h"
#include "hosts/window/window_layout.h"
#include "tests/window_model.h"

namespace {

// Takes the two stages in the order a frame needs them: scan_out_frame leaves one byte per pixel,
// dac_colour_table turns the DAC into 256 ready colours, and colour_frame looks each byte up. The
// row pitch is frame_width, so rows touch and pixel (x, y) sits at y * frame_width + x.
std::vector<uint32_t> scanned_out(const uint8_t* memory, const CrtFrame& crt, const GlyphTable& glyphs,
                                  const uint8_t* dac) {
  std::vector<uint8_t> indices(frame_width * frame_height);
  std::vector<uint32_t> pixels(frame_width * frame_height);
  uint32_t table[256];
  scan_out_frame(memory, crt, glyphs, indices.data());
  dac_colour_table(dac, table);
  colour_frame(indices.data(), table, pixels.data(), frame_width);
  return pixels;
}

TEST(WindowFrame, ScanOutMatchesThePixelModel) {
  const GlyphTable* glyphs = &vga_glyphs;
  // Codes run 0 to 255 over and over and attributes come from a fixed sequence, so a failure
  // repeats exactly from run to run.
  const std::vector<uint8_t> memory = busy_memory();
  uint8_t faded[768];
  // The product is worked out in int, so it cannot overflow a byte before the division: level 42
  // gives 1554 / 63 = 24.
  for (int i = 0; i < 768; ++i) faded[i] = static_cast<uint8_t>(vga_default_palette[i] * 37 / 63);

  struct Case {
    const char* what;
    CrtFrame crt;
    const uint8_t* dac;
  };
  // Each CrtFrame lists start address, preset row scan, cursor address, cursor start, cursor end
  // and frame. A start above the end (10, 0) hides the cursor. Frame 24 has both blinks off, since
  // 24 / 8 = 3 and 24 / 16 = 1 are odd. The last case starts 20 rows before cell 16384 and shows
  // parts of 26, so the picture must wrap to cell 0; its cursor cell is the last one before the
  // wrap.
  const Case cases[] = {
      {"top of memory, cursor hidden", {0, 0, 0, 10, 0, 0}, vga_default_palette},
      {"cursor on its lines 11-12, blink on", {0, 0, 5 * 80 + 7, 11, 12, 0}, vga_default_palette},
      {"cursor in its off phase, blink off", {0, 0, 5 * 80 + 7, 11, 12, 24}, vga_default_palette},
      {"a fade step's DAC", {0, 0, 0, 10, 0, 3}, faded},
      {"a scroll position: row 37, line 9", {37 * 80, 9, 38 * 80 + 2, 0, 15, 1}, vga_default_palette},
      {"the info page's bottom", {75 * 80, 0, 0, 11, 12, 0}, vga_default_palette},
      {"preset row scan 15 at the end of memory", {16384 - 80 * 20, 15, 16383, 0, 15, 40}, faded},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> pixels = scanned_out(memory.data(), c.crt, *glyphs, c.dac);
    // The counter steps only on a mismatch, and the position is stored only while it was still 0,
    // so a bad case reports its first wrong pixel once instead of failing for every pixel.
    int wrong = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < frame_height; ++y)
      for (int x = 0; x < frame_width; ++x)
        if (pixels[y * frame_width + x] != model_pixel(memory.data(), c.crt, *glyphs, c.dac, x, y) &&
            wrong++ == 0) {
          first_x = x;
          first_y = y;
        }
    EXPECT_EQ(wrong, 0) << c.what << ": first wrong pixel at " << first_x << "," << first_y;
  }
}

// A 6-bit level v becomes (v << 2) | (v >> 4), which reaches both ends of the range: 42 gives 168
// + 2 = 170 and 63 gives 252 + 3 = 255.
TEST(WindowFrame, DacLevelsWidenToEightBits) {
  uint8_t dac[768] = {};
  const uint8_t levels[][2] = {{0, 0}, {1, 4}, {21, 85}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  int entry = 0;
  // Only the green byte of each entry is set, so the expected colour is the level shifted by 8,
  // and a swapped channel would fail too.
  for (const auto& l : levels) dac[entry++ * 3 + 1] = l[0];
  uint32_t table[256];
  dac_colour_table(dac, table);
  entry = 0;
  for (const auto& l : levels) EXPECT_EQ(table[entry++], uint32_t{l[1]} << 8) << "level " << int(l[0]);
}

// The cursor repeats every 16 frames and characters every 32, each starting lit; 64 frames cover
// whole periods of both. These are the phases model_pixel works out for itself.
TEST(WindowFrame, BlinkCounters) {
  for (int64_t f = 0; f < 64; ++f) {
    EXPECT_EQ(cursor_blink_on(f), f % 16 < 8) << "frame " << f;
    EXPECT_EQ(character_blink_on(f), f % 32 < 16) << "frame " << f;
  }
}

TEST(WindowLayout, LargestWholeFactorCentred) {
  struct Case {
    int w, h;
    bool aspect;
    WindowLayout want;
  };
  // The tighter direction decides the factor: 3000x810 has room for 4 across but 2 down, so 2.
  // Aspect makes the unit 720x540. Odd margins round down, (1439 - 720) / 2 = 359, while shrunk
  // sizes round to nearest: 500 wide gives 277.8, so 278. An empty window still gets a 1x1
  // picture.
  const Case cases[] = {
      {720, 400, false, {1, 0, 0, 720, 400}},
      {1439, 800, false, {1, 359, 200, 720, 400}},
      {1440, 800, false, {2, 0, 0, 1440, 800}},
      {1920, 1080, false, {2, 240, 140, 1440, 800}},
      {3000, 810, false, {2, 780, 5, 1440, 800}},
      {720, 540, true, {1, 0, 0, 720, 540}},
      {1920, 1080, true, {2, 240, 0, 1440, 1080}},
      {1920, 1079, true, {1, 600, 269, 720, 540}},
      // Too small for the picture: shrunk to fit, in proportion.
      {500, 300, false, {1, 0, 11, 500, 278}},
      {719, 400, false, {1, 0, 0, 719, 399}},
      {640, 480, true, {1, 0, 0, 640, 480}},
      {1000, 500, true, {1, 166, 0, 667, 500}},
      {0, 0, false, {1, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const WindowLayout l = window_layout(c.w, c.h, c.aspect);
    EXPECT_EQ(l.scale, c.want.scale) << c.w << "x" << c.h;
    EXPECT_EQ(l.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(l.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(l.w, c.want.w) << c.w << "x" << c.h;
    EXPECT_EQ(l.h, c.want.h) << c.w << "x" << c.h;
  }
  // The starting scale is not simply the layout's factor: with aspect, 1920x1080 lays out at 2,
  // filling all 1080 lines, but starts at 1. It stays at 1 even where 720x400 does not fit.
  EXPECT_EQ(initial_window_scale(1280, 1024, false), 1);
  EXPECT_EQ(initial_window_scale(1920, 1080, false), 2);
  EXPECT_EQ(initial_window_scale(1920, 1080, true), 1);
  EXPECT_EQ(initial_window_scale(3840, 2160, false), 5);
  EXPECT_EQ(initial_window_scale(640, 480, false), 1);
}

// Key presses as SDL reports them, through the one PC key table.
TEST(WindowKeys, PressesGiveTheirPcKeystrokes) {
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    bool typed;  // false: left to the text input
    // Character first, then scan code; keys with no character of their own, such as Up, carry 0.
    Keystroke want;
    bool is_break;
  };
  // Alt takes its scan code from the key's place, not its letter: going by the letter, Alt+a at
  // Q's place would give 0x1E, not 0x10. Keypad 8 is an arrow or a digit by Num Lock, and the
  // digit is left to the text input.
  const Case cases[] = {
      {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, true, {0, 72}, false},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, true, {0, 68}, false},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, true, {0, 15}, false},
      {"Enter on the keypad", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, true, {13, 0x1C}, false},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, true, {27, 1}, false},
      {"Alt+x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, true, {0, 0x2D}, false},
      // On a French layout the key at Q's place types 'a': Alt gives the place's scan code.
      {"Alt+a at Q's place", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, true, {0, 0x10}, false},
      {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, true, {0, 0x78}, false},
      {"Ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, true, {1, 0x1E}, false},
      {"Ctrl+Pause is Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, true, {0, 0}, true},
      {"keypad 8 without Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, true, {0, 72}, false},
      {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, false, {}, false},
      {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false, {}, false},
      {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, false, {}, false},
      {"AltGr+q", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_MODE, false, {}, false},
      {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, false, {}, false},
  };
  for (const Case& c : cases) {
    SDL_Keysym keysym{};
    keysym.scancode = c.scancode;
    keysym.sym = c.sym;
    keysym.mod = c.mod;
    HostKey key;
    const bool typed = host_key_of_press(keysym, &key);
    ASSERT_EQ(typed, c.typed) << c.what;
    // A press left to the text input has no keystroke to compare.
    if (!typed) continue;
    // Fresh for each press, so a value from the row before cannot make this one pass.
    Keystroke k{};
    bool is_break = false;
    ASSERT_TRUE(pc_keystroke(key, &k, &is_break)) << c.what;
    EXPECT_EQ(k.character, c.want.character) << c.what;
    EXPECT_EQ(k.scan, c.want.scan) << c.what;
    EXPECT_EQ(is_break, c.is_break) << c.what;
  }
}

TEST(WindowLastScreen, RowsWithColoursAndNoTrailingBlanks) {
  std::vector<uint8_t> memory(text_memory_bytes);
  for (int i = 0; i < text_memory_bytes; i += 2) {
    memory[i] = ' ';
    memory[i + 1] = 0x07;
  }
  // Takes a cell number, not a byte offset: code at the even byte, attribute at the odd.
  auto put = [&](int cell, uint8_t code, uint8_t attribute) {
    memory[cell * 2] = code;
    memory[cell * 2 + 1] = attribute;
  };
  // Attribute 0x1E is foreground 14 on background 1, yellow on blue. The PC counts blue as 1 where
  // the terminal counts it as 4, hence 93;44.
  put(0, 'H', 0x1E);
  put(1, 0, 0x1E);     // code 0 is a blank on blue: kept, as a space
  put(3, 0xDB, 0x0C);  // full block in light red, after a plain blank
  put(2 * 80 + 5, 0x01, 0x07);
  // A new colour sequence is expected only where the attribute changes. Row 1 is all plain blanks
  // and leaves just a reset, keeping row 2 in its place; the blank rows after row 2 are dropped.
  EXPECT_EQ(last_screen_text(memory.data(), 0, vga_default_palette, false),
            "\x1b[0;93;44mH \x1b[0;37;40m \x1b[0;91;40m\xe2\x96\x88\x1b[0m\n"
            "\x1b[0m\n"
            "\x1b[0;37;40m     \xe2\x98\xba\x1b[0m\n");
  // True colour takes the DAC's colours; the rows start at the start address.
  put(80 * 10, 'x', 0x06);
  // Cell 800 is written only after the first check, which would otherwise have printed row 10 as
  // well. The colour 170;85;0 is DAC levels 42, 21, 0 widened to eight bits.
  EXPECT_EQ(last_screen_text(memory.data(), 80 * 10, vga_default_palette, true),
            "\x1b[38;2;170;85;0;48;2;0;0;0mx\x1b[0m\n");
}

TEST(WindowBell, SquareWaveOfTheBiosBeep) {
  std::vector<int16_t> samples(48000);
  const int n = bell_samples(48000, samples.data(), 48000);
  // 31/64 of a second at 48000 samples a second is exactly 23250 samples.
  EXPECT_EQ(n, 48000 * 31 / 64);
  int flips = 0;
  // Counts sign changes between neighbours, so the wave's opening level is not a flip; that and a
  // cut last half-period are why the count may be off by 2.
  for (int i = 1; i < n; ++i) flips += (samples[i] > 0) != (samples[i - 1] > 0);
  // 896.4 Hz over 31/64 s is 434 periods, two flips each.
  EXPECT_NEAR(flips, 868, 2);
  // The last argument caps the count when the buffer is shorter than the beep.
  EXPECT_EQ(bell_samples(48000, samples.data(), 100), 100);
}

}  // namespace
