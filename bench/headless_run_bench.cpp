// A whole headless run of appform, start to exit, against the virtual time it covers.
#include <benchmark/benchmark.h>

#include <chrono>

#include "appform/appform.h"
#include "platform/pc.h"
#include "platform/run.h"

namespace {

void run_appform(benchmark::State& state, const char* keys) {
  const Program appform{"appform", appform_main, appform_reset};
  Options options;
  options.backend = BackendKind::headless;
  options.keys = keys;
  options.clock_given = true;
  parse_clock("1996-03-05T10:00:00.00", &options.clock);
  int64_t virtual_us = 0;
  double wall_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run_program(appform, options);
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    virtual_us += pc.now_us;
  }
  state.counters["virtual_s_per_run"] =
      benchmark::Counter(static_cast<double>(virtual_us) / 1e6 / state.iterations());
  // How much of the time a run covers it takes, in percent.
  state.counters["wall_pct_of_virtual"] = benchmark::Counter(100.0 * wall_s / (virtual_us / 1e6));
}

void BM_appform_straight_to_exit(benchmark::State& state) {
  run_appform(state, "<Down><Down><Enter>");
}
BENCHMARK(BM_appform_straight_to_exit)->Unit(benchmark::kMillisecond);

void BM_appform_info_page_then_exit(benchmark::State& state) {
  run_appform(state, "<Down><Enter><wait:20000>x<Down><Down><Enter>");
}
BENCHMARK(BM_appform_info_page_then_exit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
