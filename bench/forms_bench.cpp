// The form toolkit's costs: the application file written line by line with a write per line
// (42 file operations a save), and a whole headless run that types an application, saves it
// and leaves, against the virtual time it covers.
#include <benchmark/benchmark.h>

#include "appform/application_form.h"
#include "appform/appform.h"
#include "bench/headless_session.h"
#include "machine/clock.h"

namespace {

void BM_write_application_file(benchmark::State& state) {
  DateTime day;
  parse_clock("1996-03-05T10:00:00.00", &day);
  set_start_clock(day);
  for (auto _ : state) {
    application_form_reset();
    application_answers.handle = kstr("grelkin.vexlor");
    application_answers.has_board = kstr("yep");
    application_answers.sex = kstr("male");
    write_application_file();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_write_application_file)->Unit(benchmark::kMicrosecond);

void BM_appform_type_and_save(benchmark::State& state) {
  const Program appform{"appform", appform_main, appform_reset};
  run_headless_session(
      state, appform,
      "<Enter>Grelkin<Space>Vexlor<Enter>GV<Enter>Jan<Space>Novak<Enter>Main<Space>St.<Enter>"
      "12345<Enter>Germany<Enter>555-1234<Enter>19<Enter>m<Enter>x<Enter>o<Enter>x<Enter>o<Enter>"
      "o<Enter>x<Enter>28800<Enter>3<Enter>y<Enter>The<Space>Dark<Space>Hole<Enter>555-999<Enter>"
      "one<Enter>two<Enter>three<F10>x<Down><Down><Enter>");
}
BENCHMARK(BM_appform_type_and_save)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
