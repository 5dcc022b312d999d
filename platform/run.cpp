// The run loop: choosing the back end by the rule users expect (a terminal when there is one,
// else a window, or what was asked for), and every way a run ends.
#include "platform/run.h"

#include <unistd.h>

#include <cstdio>

#include "platform/backends.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/record.h"

const char* const kwz_version = "1.2";

int run_program(const Program& program, const Options& options, RunResult* result_out) {
  std::string why;
  std::unique_ptr<Backend> backend;
  switch (options.backend) {
    case BackendKind::headless: backend = make_headless_backend(options); break;
    case BackendKind::terminal:
      backend = make_terminal_backend(options, &why);
      if (!backend) {
        std::fprintf(stderr, "%s: %s\n", program.name, why.empty() ? "needs a terminal (or --headless)" : why.c_str());
        return 2;
      }
      break;
    case BackendKind::window:
      backend = make_window_backend(options, &why);
      if (!backend) {
        std::fprintf(stderr, "%s: %s\n", program.name, why.empty() ? "cannot open a window" : why.c_str());
        return 2;
      }
      break;
    case BackendKind::automatic: {
      if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) backend = make_terminal_backend(options, &why);
      bool no_display = true;
      if (!backend) backend = make_window_backend(options, &why, &no_display);
      if (!backend) {
        // With a display but no window (the font missing, say), the reason is the news.
        if (no_display) std::fprintf(stderr, "%s: needs a terminal (or --headless)\n", program.name);
        else std::fprintf(stderr, "%s: %s\n", program.name, why.c_str());
        return 2;
      }
      break;
    }
  }
  pc_reset();
  record_reset();
  set_start_clock(options.clock_given ? options.clock : host_local_time());
  if (program.reset != nullptr) program.reset();
  set_backend(backend.get());
  backend->start();
  RunResult result;
  if (!catch_run_end(program.entry, &result)) result = RunResult{};
  backend->restore();
  backend->finish(result);
  set_backend(nullptr);
  if (result_out != nullptr) *result_out = result;
  return result.exit_code;
}

int platform_main(int argc, char** argv, const Program& program) {
  Options options;
  std::string error;
  if (!parse_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usage_text(program.name).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s (kwz-forms)\n", program.name, kwz_version);
    return 0;
  }
  return run_program(program, options);
}
