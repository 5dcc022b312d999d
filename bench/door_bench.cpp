// Many callers at once: N socket doors (appform) over 127.0.0.1 on two cores, each caller
// scripted by this program as a person at a board's terminal would go: the menu, a pause, the
// form, a handle typed at typing speed with pauses, a save, the exit. A small board here
// accepts each caller, writes its DOOR32.SYS (comm type 2, the socket's number) and starts the
// door pinned to the first two cores of the CPU set this program was given (as `taskset -c`
// would, bench/measured_cores.h); this program keeps to the rest of the set. Measured per N: the doors' CPU at the menu and while typing (as % of the two cores,
// and the two cores' own busy time, which counts anything else on them), the memory per
// session (PSS from smaps_rollup), the time from a key sent to its echo on the caller's screen
// (50th and 99th percentile), and the sessions that failed.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/measured_cores.h"
#include "bench/scratch_folder.h"
#include "bench/process_stats.h"
#include "machine/cp437.h"
#include "tests/loopback_board.h"
#include "tests/virtual_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* menu_text = ".artist%applicationform.";
constexpr const char* form_text = "your.handle$ .:mr.x";
constexpr const char* saved_text = "saved%as";
constexpr int step_timeout_ms = 60000;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The caller's side of one session.
struct Caller {
  enum Stage { to_menu, at_menu, to_form, at_form, typing, to_saved, to_menu_again, to_end, done, failed };
  int fd = -1;
  pid_t pid = -1;
  int index = 0;
  Stage stage = to_menu;
  std::unique_ptr<VirtualTerminal> vt;
  int iac = 0;  // where the reader is in a telnet command
  Clock::time_point deadline;
  // The typing: the keys and when each goes.
  std::string keys;
  std::vector<int> gaps_ms;
  size_t next = 0;
  Clock::time_point next_at;
  int typed = 0;  // characters in the field so far
  bool awaiting_echo = false;
  char echo_glyph = 0;
  int echo_column = 0;
  Clock::time_point sent_at;
  std::string why;
};

// What the door sends, as the caller's terminal shows it: telnet commands taken out, code page
// 437 as UTF-8 for libvterm.
void show(Caller& c, const char* buf, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(buf[i]);
    if (c.iac == 1) {
      c.iac = b == 255 ? 0 : b >= 251 ? 2 : b == 250 ? 3 : 0;
      if (b != 255) continue;
    } else if (c.iac == 2) {
      c.iac = 0;
      continue;
    } else if (c.iac >= 3) {
      c.iac = c.iac == 4 ? (b == 240 ? 0 : 3) : (b == 255 ? 4 : 3);
      continue;
    } else if (b == 255) {
      c.iac = 1;
      continue;
    }
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      char u[4];
      out.append(u, utf8_encode(cp437_to_unicode(b), u));
    }
  }
  c.vt->feed(out);
}

bool screen_has(const Caller& c, const char* text) {
  for (int row = 0; row < 25; ++row)
    if (c.vt->row_text(row).find(text) != std::string::npos) return true;
  return false;
}

void fail(Caller& c, const std::string& why) {
  c.stage = Caller::failed;
  c.why = why;
}

void send_bytes(Caller& c, const std::string& bytes) {
  if (send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(bytes.size()))
    fail(c, "a key could not be sent");
}

// Busy and total time of the doors' two cores from /proc/stat.
void core_times(int64_t* busy, int64_t* total) {
  *busy = *total = 0;
  const CoreSplit& split = core_split();
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);) {
    bool measured = false;
    for (int core : split.cores)
      if (core >= 0 && line.rfind("cpu" + std::to_string(core) + " ", 0) == 0) measured = true;
    if (!measured) continue;
    std::istringstream fields(line.substr(line.find(' ')));
    int64_t v[8] = {};
    for (int64_t& x : v) fields >> x;
    const int64_t idle = v[3] + v[4];
    int64_t all = 0;
    for (int64_t x : v) all += x;
    *busy += all - idle;
    *total += all;
  }
}

struct CpuSample {
  int64_t door_ticks = 0;
  int64_t core_busy = 0, core_total = 0;
  Clock::time_point at;
};

CpuSample sample(const std::vector<Caller>& callers) {
  CpuSample s;
  for (const Caller& c : callers)
    if (c.pid > 0) s.door_ticks += std::max<int64_t>(0, cpu_ticks(c.pid));
  core_times(&s.core_busy, &s.core_total);
  s.at = Clock::now();
  return s;
}

struct Usage {
  double doors_pct, cores_pct;
};

Usage usage_between(const CpuSample& a, const CpuSample& b) {
  const double seconds = ms_between(a.at, b.at) / 1000;
  const double doors = 100.0 * static_cast<double>(b.door_ticks - a.door_ticks) /
                       (2.0 * seconds * static_cast<double>(sysconf(_SC_CLK_TCK)));
  const double cores = b.core_total > a.core_total
                           ? 100.0 * static_cast<double>(b.core_busy - a.core_busy) / static_cast<double>(b.core_total - a.core_total)
                           : 0;
  return {doors, cores};
}

// The board: a listener on 127.0.0.1 and the doors it starts.
class Board {
 public:
  explicit Board(std::string folder) : folder_(std::move(folder)) {}
  ~Board() {
    if (listener_ >= 0) close(listener_);
  }
  bool listen_on_loopback() {
    sockaddr_in a{};
    listener_ = ::listen_on_loopback(1024, &a);
    if (listener_ < 0) return false;
    address_ = a;
    return true;
  }

  // A caller connects; the board accepts, writes the drop file and starts the door on the
  // measured cores. The caller's end of the line, or -1.
  int connect_caller(Caller& c) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
      close(fd);
      return -1;
    }
    const int line = accept(listener_, nullptr, nullptr);
    if (line < 0) {
      close(fd);
      return -1;
    }
    const std::string node = folder_ + "/node" + std::to_string(c.index);
    mkdir(node.c_str(), 0755);
    const std::string drop = node + "/door32.sys";
    std::ofstream(drop, std::ios::binary) << door32_for(line, c.index + 1, "Mr X", 60, 1, c.index + 1, "KWZ bench");
    const std::string out = folder_ + "/out";
    const pid_t pid = fork();
    if (pid == 0) {
      keep_to_measured_cores();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      close_range(3, static_cast<unsigned>(line - 1), 0);
      close_range(static_cast<unsigned>(line + 1), ~0U, 0);
      execl(KWZ_BINARY_DIR "/appform", KWZ_BINARY_DIR "/appform", "--door", drop.c_str(), "--output-dir",
            out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(line);
    c.pid = pid;
    c.fd = fd;
    return fd;
  }

 private:
  std::string folder_;
  int listener_ = -1;
  sockaddr_in address_{};
};

// A handle typed at typing speed: the alias rubbed out, then letters with a pause after every
// four.
void plan_typing(Caller& c, std::mt19937& random) {
  c.keys = std::string(4, '\x7f') + "slowtyperkwz";
  c.typed = 4;  // the alias, "mr.x", is in the field
  for (size_t i = 0; i < c.keys.size(); ++i) {
    int gap = 120 + static_cast<int>(random() % 180);
    if (i >= 4 && (i - 4) % 4 == 3) gap += 800 + static_cast<int>(random() % 1200);
    c.gaps_ms.push_back(gap);
  }
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p / 100 * static_cast<double>(v.size())))];
}

// One turn of the event loop, waiting at most until `latest`: the keys that are due, then what
// the doors sent. False when no caller is at or before stage `until` any more.
bool turn(std::vector<Caller>& callers, int epoll_fd, Caller::Stage until, Clock::time_point latest,
          std::vector<double>* echoes) {
  {
    bool waiting = false;
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = now + std::chrono::milliseconds(50);
    for (Caller& c : callers) {
      if (c.fd < 0 || c.stage == Caller::failed || c.stage == Caller::done) continue;  // not come yet, or gone
      if (c.stage <= until) waiting = true;
      if (now > c.deadline) fail(c, "no progress at stage " + std::to_string(c.stage));
      if (c.stage == Caller::typing) {
        if (c.next < c.keys.size() && now >= c.next_at && !c.awaiting_echo) {
          const char key = c.keys[c.next];
          send_bytes(c, std::string(1, key));
          if (key == '\x7f') {
            --c.typed;
          } else {
            c.awaiting_echo = true;
            c.echo_glyph = key;
            c.echo_column = 25 + c.typed;
            c.sent_at = Clock::now();
            ++c.typed;
          }
          c.next_at = now + std::chrono::milliseconds(c.gaps_ms[c.next]);
          ++c.next;
        }
        if (c.next == c.keys.size() && !c.awaiting_echo) {
          send_bytes(c, "\x1b[21~");  // F10
          c.stage = Caller::to_saved;
          c.deadline = now + std::chrono::milliseconds(step_timeout_ms);
        }
        wake = std::min(wake, c.next_at);
      }
    }
    if (!waiting) return false;
    wake = std::min(wake, latest);
    epoll_event events[256];
    const int timeout = std::max(0, static_cast<int>(ms_between(Clock::now(), wake)));
    const int n = epoll_wait(epoll_fd, events, 256, timeout);
    for (int i = 0; i < n; ++i) {
      Caller& c = callers[events[i].data.u32];
      char buf[16384];
      const ssize_t got = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (got <= 0) {
        epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c.fd, nullptr);
        if (c.stage == Caller::to_end) c.stage = Caller::done;
        else if (c.stage != Caller::failed) fail(c, "the line closed at stage " + std::to_string(c.stage));
        continue;
      }
      show(c, buf, static_cast<size_t>(got));
      const Clock::time_point at = Clock::now();
      switch (c.stage) {
        case Caller::to_menu:
          if (screen_has(c, menu_text)) c.stage = Caller::at_menu;
          break;
        case Caller::to_form:
          if (screen_has(c, form_text)) c.stage = Caller::at_form;
          break;
        case Caller::typing:
          if (c.awaiting_echo && c.vt->cell(4, c.echo_column).chars[0] == static_cast<uint32_t>(c.echo_glyph)) {
            c.awaiting_echo = false;
            echoes->push_back(ms_between(c.sent_at, at));
          }
          break;
        case Caller::to_saved:
          if (screen_has(c, saved_text)) {
            send_bytes(c, "x");
            c.stage = Caller::to_menu_again;
            c.deadline = at + std::chrono::milliseconds(step_timeout_ms);
          }
          break;
        case Caller::to_menu_again:
          if (screen_has(c, menu_text)) {
            send_bytes(c, "\x1b[B\x1b[B\r");
            c.stage = Caller::to_end;
            c.deadline = at + std::chrono::milliseconds(step_timeout_ms);
          }
          break;
        default: break;
      }
    }
  }
  return true;
}

// Turns until every caller has left stage `until` (or failed).
void run_until(std::vector<Caller>& callers, int epoll_fd, Caller::Stage until, std::vector<double>* echoes) {
  while (turn(callers, epoll_fd, until, Clock::now() + std::chrono::milliseconds(50), echoes)) {
  }
}

// Turns until the time, whatever the callers do.
void run_to(std::vector<Caller>& callers, int epoll_fd, Clock::time_point end, std::vector<double>* echoes) {
  while (Clock::now() < end)
    if (!turn(callers, epoll_fd, Caller::failed, end, echoes)) std::this_thread::sleep_until(end);  // nobody left
}

void set_deadlines(std::vector<Caller>& callers) {
  for (Caller& c : callers) c.deadline = Clock::now() + std::chrono::milliseconds(step_timeout_ms);
}

void BM_DoorSessions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (core_split().given < 3) {
    state.SkipWithError("needs a third core in its CPU set for the callers besides the doors' two");
    return;
  }
  // The callers keep off the doors' cores, inside the set the benchmark was given.
  keep_off_measured_cores();
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  const ScratchFolder scratch("kwz-door-bench");
  if (scratch.path().empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string& folder = scratch.path();
  mkdir((folder + "/out").c_str(), 0755);

  for (auto _ : state) {
    Board board(folder);
    if (!board.listen_on_loopback()) {
      state.SkipWithError("cannot listen on 127.0.0.1");
      return;
    }
    std::mt19937 random(1234);
    std::vector<Caller> callers(static_cast<size_t>(n));
    const int epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    const Clock::time_point began = Clock::now();
    int started = 0;
    std::vector<double> echoes;
    for (int i = 0; i < n; ++i) {
      Caller& c = callers[static_cast<size_t>(i)];
      c.index = i;
      c.vt = std::make_unique<VirtualTerminal>();
      plan_typing(c, random);
      c.deadline = Clock::now() + std::chrono::milliseconds(step_timeout_ms);
      if (board.connect_caller(c) < 0) {
        fail(c, "could not connect");
        continue;
      }
      ++started;
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.u32 = static_cast<uint32_t>(i);
      epoll_ctl(epoll_fd, EPOLL_CTL_ADD, c.fd, &e);
      // Callers arrive over a few seconds, as a board's nodes fill.
      run_to(callers, epoll_fd, began + std::chrono::milliseconds(10 * (i + 1)), &echoes);
    }
    run_until(callers, epoll_fd, Caller::to_menu, &echoes);  // everyone at the menu

    // At the menu: nothing moves but the music's timer, once the last fade-in is over.
    run_to(callers, epoll_fd, Clock::now() + std::chrono::milliseconds(1500), &echoes);
    const CpuSample menu_start = sample(callers);
    run_to(callers, epoll_fd, Clock::now() + std::chrono::seconds(3), &echoes);
    const Usage at_menu = usage_between(menu_start, sample(callers));

    for (Caller& c : callers)
      if (c.stage == Caller::at_menu) {
        send_bytes(c, "\r");
        c.stage = Caller::to_form;
      }
    set_deadlines(callers);
    run_until(callers, epoll_fd, Caller::to_form, &echoes);

    // In the form, typing: spinners turn in every field, keys come at typing speed.
    const Clock::time_point typing_began = Clock::now();
    for (Caller& c : callers)
      if (c.stage == Caller::at_form) {
        c.stage = Caller::typing;
        c.next_at = typing_began + std::chrono::milliseconds(random() % 1000);
      }
    set_deadlines(callers);
    const CpuSample typing_start = sample(callers);
    int64_t pss_total = 0;
    int measured = 0;
    // The memory once everyone is well into the form.
    run_to(callers, epoll_fd, typing_began + std::chrono::seconds(2), &echoes);
    for (const Caller& c : callers) {
      const int64_t kib = c.pid > 0 ? pss_kib(c.pid) : -1;
      if (kib > 0) {
        pss_total += kib;
        ++measured;
      }
    }
    run_until(callers, epoll_fd, Caller::typing, &echoes);
    const Usage typing = usage_between(typing_start, sample(callers));
    set_deadlines(callers);
    run_until(callers, epoll_fd, Caller::to_end, &echoes);
    const double wall_s = ms_between(began, Clock::now()) / 1000;

    int failures = 0;
    std::string first_failure;
    for (Caller& c : callers) {
      int status = 0;
      if (c.pid > 0) {
        // The door ends as its caller's line closes; one that does not is a failure.
        for (int i = 0; i < 200 && waitpid(c.pid, &status, WNOHANG) != c.pid; ++i) usleep(10000);
        if (waitpid(c.pid, &status, WNOHANG) == 0) {
          kill(c.pid, SIGKILL);
          waitpid(c.pid, &status, 0);
          if (c.stage == Caller::done) fail(c, "the door did not end");
        }
      }
      const std::string file = folder + "/out/user-" + std::to_string(c.index + 1) + "/XX-apply.kwz";
      std::ifstream saved(file, std::ios::binary);
      std::stringstream bytes;
      bytes << saved.rdbuf();
      if (c.stage == Caller::done && bytes.str().find("slowtyperkwz") == std::string::npos) fail(c, "no file saved");
      if (c.stage == Caller::done && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) fail(c, "the door failed");
      if (c.stage != Caller::done) {
        ++failures;
        if (first_failure.empty()) first_failure = "caller " + std::to_string(c.index) + ": " + c.why;
      }
      if (c.fd >= 0) close(c.fd);
    }
    close(epoll_fd);
    state.SetIterationTime(wall_s);
    state.counters["sessions"] = n;
    state.counters["started"] = started;
    state.counters["doors_cpu_pct_of_two_cores_menu"] = at_menu.doors_pct;
    state.counters["doors_cpu_pct_of_two_cores_typing"] = typing.doors_pct;
    state.counters["cores_busy_pct_menu"] = at_menu.cores_pct;
    state.counters["cores_busy_pct_typing"] = typing.cores_pct;
    state.counters["pss_mib_per_session"] = measured > 0 ? static_cast<double>(pss_total) / 1024.0 / measured : 0;
    state.counters["pss_mib_total"] = static_cast<double>(pss_total) / 1024.0;
    state.counters["echo_p50_ms"] = percentile(echoes, 50);
    state.counters["echo_p99_ms"] = percentile(echoes, 99);
    state.counters["echoes"] = static_cast<double>(echoes.size());
    state.counters["failures"] = failures;
    std::fprintf(stderr,
                 "%4d sessions: menu %5.1f %% of 2 cores (cores %5.1f %%), typing %5.1f %% (cores %5.1f %%), "
                 "PSS %.2f MiB each, %.0f MiB in all, echo p50 %.1f ms p99 %.1f ms (%zu keys), %d failed%s%s\n",
                 n, at_menu.doors_pct, at_menu.cores_pct, typing.doors_pct, typing.cores_pct,
                 measured > 0 ? static_cast<double>(pss_total) / 1024.0 / measured : 0.0, static_cast<double>(pss_total) / 1024.0,
                 percentile(echoes, 50), percentile(echoes, 99), echoes.size(), failures,
                 first_failure.empty() ? "" : ": ", first_failure.c_str());
  }
}
BENCHMARK(BM_DoorSessions)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
