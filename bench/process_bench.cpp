// The built programs as processes: the time from the start of a process to the end of
// `--version` and of a short headless run of a few keys (what a start costs before the program
// does anything: the libraries mapped and bound), the time from starting one in a terminal (a
// pty whose other side answers the cursor position request at once) to the first frame it
// sends, and the peak memory (VmHWM, the largest resident set, read at the exit) of whole
// sessions, headless and in a terminal. The window's first frame is in window_bench.cpp, which has an X server.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/process_stats.h"
#include "bench/spawn_quiet.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const programs[] = {"appform", "reqform"};

std::string binary(int program) { return program_path(programs[program]); }

// A program on a pty of 80x25, as the terminal it was started in; traced, when its peak memory
// is wanted, so that the peak is read at its exit (bench/process_stats.h).
struct PtyRun {
  int master = -1;
  pid_t pid = -1;
  std::string output;
  size_t answered_up_to = 0;

  bool start(const std::vector<std::string>& args, bool traced = false) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(slave);
      close(master);
      if (traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(slave);
    return !traced || trace_to_exit(pid);
  }

  // Reads what came within timeout_ms, answering every position request; false when nothing.
  bool read_some(int timeout_ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<size_t>(n));
    for (size_t at; (at = output.find("\x1b[6n", answered_up_to)) != std::string::npos;) {
      (void)!write(master, "\x1b[1;1R", 6);
      answered_up_to = at + 4;
    }
    return true;
  }

  bool wait_for(const std::string& text, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (output.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      read_some(50);
    }
    return true;
  }

  // Waits for the end, reading on so that the program's last frame is never held up; the
  // peak resident set in KiB of a traced run, or -1 (untraced, or killed at the timeout).
  long finish(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int64_t peak_kib = -1;
    int status = 0;
    while (!traced_child_ended(pid, &status, &peak_kib, WNOHANG)) {
      if (Clock::now() >= deadline) {
        kill(pid, SIGKILL);
        while (!traced_child_ended(pid, &status, &peak_kib, 0)) {
        }
        close(master);
        return -1;
      }
      read_some(20);
    }
    close(master);
    return static_cast<long>(peak_kib);
  }
};

// Time to the first frame: from the start of the process to the first byte the renderer sends
// after the position report (the bytes before it only take the terminal's modes).
void BM_StartupToFirstFrame(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  for (auto _ : state) {
    PtyRun run;
    const auto start = Clock::now();
    if (!run.start({binary(program), "--mute"})) {
      state.SkipWithError("no pty");
      return;
    }
    bool framed = false;
    const auto deadline = start + std::chrono::seconds(10);
    while (!framed && Clock::now() < deadline) {
      if (!run.read_some(100)) continue;
      framed = run.answered_up_to > 0 && run.output.size() > run.answered_up_to;
    }
    const auto first_frame = Clock::now();
    kill(run.pid, SIGTERM);
    run.finish(10000);
    if (!framed) {
      state.SkipWithError("no frame within 10 s");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(first_frame - start).count());
  }
  state.SetLabel(programs[program]);
}
BENCHMARK(BM_StartupToFirstFrame)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the start of the process to its end: argv as given, standard output to /dev/null.
void time_whole_runs(benchmark::State& state, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int status = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t pid = spawn_quiet(argv.data());
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
      state.SkipWithError("cannot start the program");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["exit_status"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Version(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  time_whole_runs(state, {binary(program), "--version"});
  state.SetLabel(programs[program]);
}
BENCHMARK(BM_Version)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A few keys: appform's menu straight to the exit, reqform's boot text left with Esc.
void BM_HeadlessFewKeys(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  time_whole_runs(state, {binary(program), "--headless", "--keys", program == 0 ? "<Down><Down><Enter>" : "<Esc>"});
  state.SetLabel(programs[program]);
}
BENCHMARK(BM_HeadlessFewKeys)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole headless session as a process: the same scripts as the session benchmarks.
void BM_PeakMemoryHeadless(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  const char* keys = program == 0 ? "<Down><Enter><wait:20000>x<Down><Down><Enter>"
                                  : "Mr<Space>X<Enter>The<Space>Pit<Enter><F10><wait:3000>x";
  long peak_kib = -1;
  for (auto _ : state) {
    const std::string path = binary(program);
    const pid_t pid = fork();
    if (pid == 0) {
      // Traced, so that the peak is read at the exit (bench/process_stats.h).
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      execl(path.c_str(), path.c_str(), "--headless", "--keys", keys, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    int status = 0;
    peak_kib = static_cast<long>(peak_rss_kib_at_exit(pid, &status));
  }
  state.counters["peak_rss_kib"] = static_cast<double>(peak_kib);
  state.SetLabel(programs[program]);
}
BENCHMARK(BM_PeakMemoryHeadless)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A whole session in a terminal with the sound on (SDL's silent stand-in where the machine
// has no sound device): appform from its menu to the exit, reqform's boot text, form and Esc.
void BM_PeakMemoryTerminal(benchmark::State& state) {
  const int program = static_cast<int>(state.range(0));
  long peak_kib = -1;
  for (auto _ : state) {
    PtyRun run;
    if (!run.start({binary(program)}, true)) {
      state.SkipWithError("no pty");
      return;
    }
    // The menu's last item, or the form's help line at the bottom.
    if (!run.wait_for(program == 0 ? ".exit." : "F1o", 20000)) {
      kill(run.pid, SIGKILL);
      run.finish(1000);
      state.SkipWithError("the program did not come up");
      return;
    }
    // Past the fade-in, since reqform lets go of keys typed while its form fades in.
    const auto faded_in = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < faded_in) run.read_some(50);
    const char* keys = program == 0 ? "\x1b[B\x1b[B\r" : "\x1b";
    (void)!write(run.master, keys, std::char_traits<char>::length(keys));
    peak_kib = run.finish(20000);
    if (peak_kib < 0) {
      state.SkipWithError("the program did not end");
      return;
    }
  }
  state.counters["peak_rss_kib"] = static_cast<double>(peak_kib);
  state.SetLabel(programs[program]);
}
BENCHMARK(BM_PeakMemoryTerminal)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("TERM", "xterm-256color", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
