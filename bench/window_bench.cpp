// What a frame of the window costs: the scan-out and the colouring alone, then whole frames
// shown in an SDL window on a private Xvfb at scale 1 and 2 (a full redraw: screen memory
// changed; a fade step: only the DAC changed); the CPU that appform's window takes while the
// menu waits for a key, as a share of one core; and the time appform takes to open its window
// and to draw its first frame there.
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/process_stats.h"
#include "bench/spawn_quiet.h"
#include "machine/glyphs.h"
#include "machine/pc.h"
#include "machine/scan_out.h"
#include "hosts/window/window_video.h"
#include "tests/window_xvfb.h"

namespace {

Xvfb xvfb;
std::string xvfb_why;

struct Frame {
  std::vector<uint8_t> memory = std::vector<uint8_t>(text_memory_bytes);
  std::vector<uint8_t> indices = std::vector<uint8_t>(frame_width * frame_height);
  uint32_t colours[256] = {};
  uint8_t dac[768];
  CrtFrame crt{0, 0, 0, 11, 12, 0};

  Frame() {
    for (int i = 0; i < text_memory_bytes; i += 2) {
      memory[i] = static_cast<uint8_t>(i * 7);
      memory[i + 1] = static_cast<uint8_t>((i / 2) & 0x7F);
    }
    std::memcpy(dac, vga_default_palette, sizeof dac);
  }
  // The next frame: a line further down the page, or the palette a step darker.
  void scroll() {
    crt.preset_row_scan = static_cast<uint8_t>((crt.preset_row_scan + 1) & 15);
    ++crt.frame;
  }
  void fade_step() {
    for (uint8_t& c : dac) c = c == 0 ? 63 : c - 1;
  }
};

bool ready(benchmark::State& state, bool display) {
  if (display && xvfb.x() == nullptr) {
    state.SkipWithError(xvfb_why.c_str());
    return false;
  }
  return true;
}

void BM_ScanOut(benchmark::State& state) {
  if (!ready(state, false)) return;
  Frame f;
  for (auto _ : state) {
    f.scroll();
    scan_out_frame(f.memory.data(), f.crt, vga_glyphs, f.indices.data());
    benchmark::DoNotOptimize(f.indices.data());
  }
}
BENCHMARK(BM_ScanOut)->Unit(benchmark::kMillisecond);

void BM_ColourFrame(benchmark::State& state) {
  if (!ready(state, false)) return;
  Frame f;
  std::vector<uint32_t> pixels(frame_width * frame_height);
  for (auto _ : state) {
    f.fade_step();
    dac_colour_table(f.dac, f.colours);
    colour_frame(f.indices.data(), f.colours, pixels.data(), frame_width);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ColourFrame)->Unit(benchmark::kMillisecond);

// Whole frames into the window; range(0) is the scale, range(1) 1 for a full redraw.
void BM_WindowFrame(benchmark::State& state) {
  if (!ready(state, true)) return;
  WindowVideo video;
  std::string why;
  if (!video.open("window_bench", false, static_cast<int>(state.range(0)), &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const bool full = state.range(1) == 1;
  Frame f;
  scan_out_frame(f.memory.data(), f.crt, vga_glyphs, f.indices.data());
  for (auto _ : state) {
    SDL_PumpEvents();
    if (full) {
      f.scroll();
      scan_out_frame(f.memory.data(), f.crt, vga_glyphs, f.indices.data());
    }
    f.fade_step();
    dac_colour_table(f.dac, f.colours);
    int pitch = 0;
    uint32_t* pixels = video.begin_frame(&pitch);
    colour_frame(f.indices.data(), f.colours, pixels, pitch);
    video.end_frame();
  }
  state.SetLabel(std::string(full ? "full redraw" : "fade step") + ", renderer " + video.renderer_name());
}
BENCHMARK(BM_WindowFrame)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->ArgNames({"scale", "full"})
    ->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

// The first drawing into a window of the program, seen by the X server's damage reports on
// each top-level window as soon as it is mapped. SDL may make a window and replace it by
// another (for its renderer) before it draws: the frame counts in a window that lives on.
class FirstFrameWatch {
 public:
  bool open(std::string* why) {
    x_ = XOpenDisplay(xvfb.display().c_str());
    int error_base = 0;
    if (x_ == nullptr || !XDamageQueryExtension(x_, &damage_event_, &error_base)) {
      *why = "no XDamage on the X server";
      return false;
    }
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
    return true;
  }
  void close() {
    if (x_ != nullptr) XCloseDisplay(x_);
    x_ = nullptr;
  }
  // Seconds from start to the first damage of a window still there 300 ms later; < 0 if none
  // within timeout_s.
  double first_frame_s(Clock::time_point start, double timeout_s) {
    Window drawn = 0;
    Clock::time_point drawn_at{};
    std::vector<std::pair<Window, Damage>> watched;
    double result = -1;
    while (seconds_since(start) < timeout_s) {
      while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == MapNotify) {
          watched.emplace_back(e.xmap.window, XDamageCreate(x_, e.xmap.window, XDamageReportNonEmpty));
        } else if (e.type == DestroyNotify && e.xdestroywindow.window == drawn) {
          drawn = 0;
        } else if (e.type == damage_event_ + XDamageNotify) {
          const auto* d = reinterpret_cast<const XDamageNotifyEvent*>(&e);
          if (drawn == 0) {
            drawn = d->drawable;
            drawn_at = Clock::now();
          }
        }
      }
      if (drawn != 0 && std::chrono::duration<double>(Clock::now() - drawn_at).count() > 0.3) {
        result = std::chrono::duration<double>(drawn_at - start).count();
        break;
      }
      usleep(100);
    }
    for (const auto& [window, damage] : watched) XDamageDestroy(x_, damage);
    XSync(x_, True);  // the events of windows gone meanwhile are of no use
    return result;
  }

 private:
  static double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
  Display* x_ = nullptr;
  int damage_event_ = 0;
};

// appform in a window: from the start of its process to the first frame drawn in the window.
void BM_WindowStartToFirstFrame(benchmark::State& state) {
  if (!ready(state, true)) return;
  FirstFrameWatch watch;
  std::string why;
  if (!watch.open(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    const std::string appform = program_path("appform");
    const char* argv[] = {appform.c_str(), "--window", "--mute", nullptr};
    const auto start = Clock::now();
    const pid_t pid = spawn_quiet(argv);
    if (pid < 0) {
      state.SkipWithError("cannot start appform");
      break;
    }
    const double seconds = watch.first_frame_s(start, 10);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (seconds < 0) {
      state.SkipWithError("no frame in the window within 10 s");
      break;
    }
    state.SetIterationTime(seconds);
  }
  watch.close();
}
BENCHMARK(BM_WindowStartToFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// appform in its window at the menu: the CPU it takes over five seconds of waiting.
void BM_IdleMenuCpu(benchmark::State& state) {
  if (!ready(state, true)) return;
  for (auto _ : state) {
    const std::string appform = program_path("appform");
    const char* argv[] = {appform.c_str(), "--window", "--mute", nullptr};
    const pid_t pid = spawn_quiet(argv);
    if (pid < 0) {
      state.SkipWithError("cannot start appform");
      return;
    }
    sleep(3);  // start-up, the fades, the menu
    const int64_t before = cpu_ticks(pid);
    sleep(5);
    const int64_t after = cpu_ticks(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (before < 0 || after < 0) {
      state.SkipWithError("appform ended early");
      return;
    }
    state.counters["cpu_pct_of_core"] = 100.0 * (after - before) / (5.0 * sysconf(_SC_CLK_TCK));
    // As a shell reports it: a program ended by the signal shows 128 + its number.
    state.counters["exit_status"] = WIFEXITED(status)     ? WEXITSTATUS(status)
                                    : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                          : -1;
  }
}
BENCHMARK(BM_IdleMenuCpu)->Iterations(1)->Unit(benchmark::kSecond);

// appform --window from its start to its window on the screen (the picture's glyphs and the SDL
// module are ready by then): ms per start.
void BM_WindowStartUp(benchmark::State& state) {
  if (!ready(state, true)) return;
  for (auto _ : state) {
    const std::string appform = program_path("appform");
    const char* argv[] = {appform.c_str(), "--window", "--mute", nullptr};
    const auto begun = Clock::now();
    const pid_t pid = spawn_quiet(argv);
    if (pid < 0) {
      state.SkipWithError("cannot start appform");
      return;
    }
    bool shown = false;
    for (int waited_us = 0; waited_us < 10000000 && !shown; waited_us += 1000) {
      shown = xvfb.find_window("appform") != 0;
      if (!shown) usleep(1000);
    }
    const auto seen = Clock::now();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!shown) {
      state.SkipWithError("appform's window did not appear");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(seen - begun).count());
  }
}
BENCHMARK(BM_WindowStartUp)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (xvfb.start(1600, 1200, &xvfb_why)) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) xvfb_why = SDL_GetError();
  }
  benchmark::RunSpecifiedBenchmarks();
  SDL_Quit();
  xvfb.stop();
  benchmark::Shutdown();
  return 0;
}
