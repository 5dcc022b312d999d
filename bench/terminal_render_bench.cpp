// The terminal renderer's cost per frame, in bytes sent and time taken, for what the programs
// do most: a spinning cursor on an idle screen, a move of the title menu's highlight, and a
// step of a fade over a whole title screen, in each colour mode (argument: 16, 256, 24).
// A fade step is set against a full redraw of the same screen (full_redraw_bytes).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "appform/appform.h"
#include "platform/pc.h"
#include "platform/terminal_render.h"

namespace {

struct Bench {
  std::unique_ptr<Pc> pc = std::make_unique<Pc>();
  std::unique_ptr<TerminalScreen> screen = std::make_unique<TerminalScreen>();
  std::string out;

  explicit Bench(int colours) {
    std::memset(pc.get(), 0, sizeof(Pc));
    std::memcpy(pc->text_memory, image_title_0.cells, screen_bytes);
    std::memcpy(pc->dac.entries, vga_default_palette, 768);
    pc->crtc.cursor_start = 0x0A;  // hidden, as the programs keep it
    pc->cursor_column = 1;
    pc->cursor_row = 1;
    TerminalStyle style;
    style.colors = colours == 16 ? ColorMode::c16 : colours == 256 ? ColorMode::c256 : ColorMode::c24;
    screen_begin(screen.get(), style, 80, 25, *pc, 0);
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

void report(benchmark::State& state, size_t bytes, const char* name) {
  state.counters[name] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_spinner_turn(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  static const uint8_t turns[4] = {'|', '/', '-', '\\'};
  const int cell = (23 * 80 + 70) * 2;
  size_t bytes = 0;
  int turn = 0;
  for (auto _ : state) {
    b.pc->text_memory[cell] = turns[turn++ % 4];
    bytes += b.frame(1);
  }
  report(state, bytes, "bytes_per_turn");
}
BENCHMARK(BM_spinner_turn)->Arg(16)->Arg(256)->Arg(24);

// The two rows the title menu rewrites when the highlight moves, in plain and bright cyan.
void BM_menu_move(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  int item = 0;
  for (auto _ : state) {
    for (int row = 21; row <= 23; ++row)
      for (int c = 3; c < 77; ++c)
        b.pc->text_memory[(row * 80 + c) * 2 + 1] = row - 21 == item % 3 ? 11 : 3;
    ++item;
    bytes += b.frame(1);
  }
  report(state, bytes, "bytes_per_move");
}
BENCHMARK(BM_menu_move)->Arg(16)->Arg(256)->Arg(24);

void BM_fade_step(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  const size_t full = b.full_redraw();
  size_t bytes = 0;
  int step = 0;
  for (auto _ : state) {
    if (step++ % 63 == 0) std::memcpy(b.pc->dac.entries, vga_default_palette, 768);
    for (uint8_t& v : b.pc->dac.entries)
      if (v > 0) --v;
    bytes += b.frame(1);
  }
  report(state, bytes, "bytes_per_step");
  state.counters["full_redraw_bytes"] = benchmark::Counter(static_cast<double>(full));
}
BENCHMARK(BM_fade_step)->Arg(16)->Arg(256)->Arg(24);

void BM_full_redraw(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) bytes += b.full_redraw();
  report(state, bytes, "bytes_per_frame");
}
BENCHMARK(BM_full_redraw)->Arg(16)->Arg(256)->Arg(24);

}  // namespace

BENCHMARK_MAIN();
