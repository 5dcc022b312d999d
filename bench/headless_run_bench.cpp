// A whole headless run of appform, start to exit, against the virtual time it covers.
#include <benchmark/benchmark.h>

#include "appform/appform.h"
#include "bench/headless_session.h"

namespace {

const Program appform{"appform", appform_main, appform_reset};

void BM_appform_straight_to_exit(benchmark::State& state) {
  run_headless_session(state, appform, "<Down><Down><Enter>");
}
BENCHMARK(BM_appform_straight_to_exit)->Unit(benchmark::kMillisecond);

void BM_appform_info_page_then_exit(benchmark::State& state) {
  run_headless_session(state, appform, "<Down><Enter><wait:20000>x<Down><Down><Enter>");
}
BENCHMARK(BM_appform_info_page_then_exit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
