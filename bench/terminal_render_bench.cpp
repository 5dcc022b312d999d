// The terminal renderer's cost per frame, in bytes sent and time taken, for what the programs
// do most: a spinning cursor on an idle screen, a move of the title menu's highlight, and a
// step of a fade over a whole title screen, in each colour mode (argument: 16, 256, 24).
// A fade step is set against a full redraw of the same screen (full_redraw_bytes). Each case
// is also set against the least any renderer must send for it (min_bytes_per_frame): the
// glyph of every cell whose look changed, without a byte for the place or the colour.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "appform/appform.h"
#include "machine/cp437.h"
#include "machine/pc.h"
#include "hosts/terminal/terminal_render.h"

namespace {

TerminalStyle style_of(int colours) {
  TerminalStyle style;
  style.colours = colours == 16 ? ColourMode::c16 : colours == 256 ? ColourMode::c256 : ColourMode::c24;
  return style;
}

void start_pc(Pc* pc) {
  std::memset(pc, 0, sizeof(Pc));
  std::memcpy(pc->text_memory, image_title_0.cells, screen_bytes);
  std::memcpy(pc->dac.entries, vga_default_palette, 768);
  pc->crtc.cursor_start = 0x0A;  // hidden, as the programs keep it
  pc->cursor_column = 1;
  pc->cursor_row = 1;
}

// The cases, as the change each makes to the PC before frame n.
void spinner_turn(Pc* pc, int n) {
  static const uint8_t turns[4] = {'|', '/', '-', '\\'};
  pc->text_memory[(23 * 80 + 70) * 2] = turns[n % 4];
}

// The rows the title menu rewrites when the highlight moves, in plain and bright cyan.
void menu_move(Pc* pc, int n) {
  for (int row = 21; row <= 23; ++row)
    for (int c = 3; c < 77; ++c) pc->text_memory[(row * 80 + c) * 2 + 1] = row - 21 == n % 3 ? 11 : 3;
}

void fade_step(Pc* pc, int n) {
  if (n % 63 == 0) std::memcpy(pc->dac.entries, vga_default_palette, 768);
  for (uint8_t& v : pc->dac.entries)
    if (v > 0) --v;
}

struct Bench {
  std::unique_ptr<Pc> pc = std::make_unique<Pc>();
  std::unique_ptr<TerminalScreen> screen = std::make_unique<TerminalScreen>();
  std::string out;

  explicit Bench(int colours) {
    start_pc(pc.get());
    screen_begin(screen.get(), style_of(colours), 80, 25, *pc, 0);
    out.reserve(1 << 16);
    frame(1);
  }
  size_t frame(int screens_shown) {
    out.clear();
    render_frame(screen.get(), *pc, screens_shown, &out);
    return out.size();
  }
  size_t full_redraw() {
    render_invalidate(screen.get(), false);
    return frame(1);
  }
};

// What a cell shows: its glyph and its two colours as the terminal would be told them.
struct Look {
  uint8_t glyph;
  uint32_t fg, bg;
};

void looks_of(const Pc& pc, const TerminalStyle& style, Look* looks) {
  for (int i = 0; i < display_cells; ++i) {
    const uint8_t attribute = pc.text_memory[i * 2 + 1];
    looks[i].glyph = pc.text_memory[i * 2];
    looks[i].fg = terminal_colour(style, pc.dac.entries + attribute_to_dac[attribute & 0x0F] * 3, false);
    looks[i].bg = terminal_colour(style, pc.dac.entries + attribute_to_dac[(attribute >> 4) & 7] * 3, true);
  }
}

size_t glyph_bytes(uint8_t glyph) {
  char utf8[4];
  return utf8_encode(cp437_to_unicode(glyph), utf8);
}

// The glyph bytes of the cells whose look changed; a foreground change counts only where the
// glyph has ink, a background change only where the glyph leaves some of it to be seen.
size_t changed_glyph_bytes(const Look* before, const Look* after) {
  size_t bytes = 0;
  for (int i = 0; i < display_cells; ++i) {
    const uint8_t g = after[i].glyph;
    const bool has_ink = g != 0x00 && g != 0x20 && g != 0xFF;
    const bool shows_background = g != 0xDB;
    if (g != before[i].glyph || (has_ink && after[i].fg != before[i].fg) ||
        (shows_background && after[i].bg != before[i].bg))
      bytes += glyph_bytes(g);
  }
  return bytes;
}

// The least a frame of the case must send, averaged over one cycle of the case.
double minimum_bytes_per_frame(int colours, void (*change)(Pc*, int), int cycle) {
  const TerminalStyle style = style_of(colours);
  auto machine = std::make_unique<Pc>();
  start_pc(machine.get());
  auto before = std::make_unique<Look[]>(display_cells);
  auto after = std::make_unique<Look[]>(display_cells);
  looks_of(*machine, style, before.get());
  size_t bytes = 0;
  for (int n = 0; n < cycle; ++n) {
    change(machine.get(), n);
    looks_of(*machine, style, after.get());
    bytes += changed_glyph_bytes(before.get(), after.get());
    before.swap(after);
  }
  return static_cast<double>(bytes) / cycle;
}

void report(benchmark::State& state, size_t bytes, const char* name, double minimum) {
  state.counters[name] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["min_bytes_per_frame"] = benchmark::Counter(minimum);
}

void run_case(benchmark::State& state, void (*change)(Pc*, int), int cycle, const char* name) {
  const int colours = static_cast<int>(state.range(0));
  Bench b(colours);
  size_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    change(b.pc.get(), n++);
    bytes += b.frame(1);
  }
  report(state, bytes, name, minimum_bytes_per_frame(colours, change, cycle));
}

void BM_spinner_turn(benchmark::State& state) { run_case(state, spinner_turn, 4, "bytes_per_turn"); }
BENCHMARK(BM_spinner_turn)->Arg(16)->Arg(256)->Arg(24);

void BM_menu_move(benchmark::State& state) { run_case(state, menu_move, 3, "bytes_per_move"); }
BENCHMARK(BM_menu_move)->Arg(16)->Arg(256)->Arg(24);

void BM_fade_step(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  state.counters["full_redraw_bytes"] = benchmark::Counter(static_cast<double>(b.full_redraw()));
  run_case(state, fade_step, 63, "bytes_per_step");
}
BENCHMARK(BM_fade_step)->Arg(16)->Arg(256)->Arg(24);

// Every cell, as after a resize or a stop: the least is every glyph of the screen.
void BM_full_redraw(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) bytes += b.full_redraw();
  size_t all_glyphs = 0;
  for (int i = 0; i < display_cells; ++i) all_glyphs += glyph_bytes(b.pc->text_memory[i * 2]);
  report(state, bytes, "bytes_per_frame", static_cast<double>(all_glyphs));
}
BENCHMARK(BM_full_redraw)->Arg(16)->Arg(256)->Arg(24);

}  // namespace

BENCHMARK_MAIN();
