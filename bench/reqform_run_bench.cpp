// Whole headless sessions of reqform against the virtual time they cover: the boot text and
// straight out with Esc, and a request typed and saved with its closing scroll.
#include <benchmark/benchmark.h>

#include "bench/headless_session.h"
#include "reqform/reqform.h"

namespace {

const Program reqform{"reqform", reqform_main, reqform_reset};

void BM_reqform_escape_to_end(benchmark::State& state) { run_headless_session(state, reqform, "<Esc>"); }
BENCHMARK(BM_reqform_escape_to_end)->Unit(benchmark::kMillisecond);

void BM_reqform_request_saved(benchmark::State& state) {
  run_headless_session(state, reqform, "Mr<Space>X<Enter>The<Space>Pit<Enter><F10><wait:3000>x");
}
BENCHMARK(BM_reqform_request_saved)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
