// Many visitors on the web at once: appform --web on two cores (`taskset -c`, the first two of
// the CPU set this program was given, bench/measured_cores.h), N simulated visitors (Beast
// WebSocket clients on the rest of the set, in this process) that read every frame and sound
// message and press a key at human speed (every 0.8 to 1.6 s, Down and Up in turn at the title
// menu), with the music heard or muted. Measured over a window after all are in and the
// first fade is over: the CPU of the server and its sessions as a share of the two cores, the
// memory of a session (PSS), the bytes a second each visitor gets (picture and sound apart), the
// time from a key sent to the first frame that shows a change (p50, p99), and how late the
// chip's writes reach a visitor: each message's arrival against the session's chip clock it
// carries, less the earliest of that visitor's (the line's own delay), the worst of all and the
// number later than the page's jitter buffer of 80 ms (which the page would hear late).
// KWZ_WEB_BENCH_SECONDS sets the window (20 s).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/measured_cores.h"
#include "bench/scratch_folder.h"
#include "bench/process_stats.h"
#include "hosts/web/page_protocol.h"
#include "machine/audio.h"
#include "machine/pc_keys.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Visitor : std::enable_shared_from_this<Visitor> {
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  net::steady_timer key_timer;
  std::mt19937 random;
  bool music;
  bool counting = false;
  bool open = false;
  bool down = true;
  size_t picture_bytes = 0, sound_bytes = 0;
  Clock::time_point key_sent{};
  bool key_pending = false;
  std::vector<double>* latencies_ms;
  std::string out;
  // The chip's clock in each sound message against its arrival: the least difference seen, and
  // the differences of the counted window.
  double least_offset_ms = 1e300;
  std::vector<double> sound_offsets_ms;
  Clock::time_point connected{};

  Visitor(net::io_context& io, bool music_on, unsigned seed, std::vector<double>* latencies)
      : ws(io), key_timer(io), random(seed), music(music_on), latencies_ms(latencies) {}

  // Each visitor from an address of its own on the loopback network (127.0.1.1, 127.0.1.2 ...),
  // as visitors come from many: the server's share of sessions and connections is an address's.
  void start(unsigned short port, int number) {
    auto self = shared_from_this();
    beast::error_code bind_error;
    auto& socket = beast::get_lowest_layer(ws).socket();
    socket.open(tcp::v4(), bind_error);
    const net::ip::address_v4 from(0x7F000000U | (static_cast<uint32_t>(1 + number / 250) << 8) |
                                   static_cast<uint32_t>(1 + number % 250));
    socket.bind(tcp::endpoint(from, 0), bind_error);
    beast::get_lowest_layer(ws).async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                                              [self](beast::error_code ec) {
                                                if (ec) return;
                                                self->connected = Clock::now();
                                                self->ws.async_handshake("127.0.0.1", "/session", [self](beast::error_code e) {
                                                  if (e) return;
                                                  self->open = true;
                                                  self->ws.binary(true);
                                                  if (!self->music) self->send({static_cast<char>(VisitorMessage::sound), 0});
                                                  self->read();
                                                  self->next_key();
                                                });
                                              });
  }

  void send(std::string m) {
    out = std::move(m);
    auto self = shared_from_this();
    ws.async_write(net::buffer(out), [self](beast::error_code, size_t) {});
  }

  void read() {
    auto self = shared_from_this();
    ws.async_read(buffer, [self](beast::error_code ec, size_t n) {
      if (ec) {
        self->open = false;
        return;
      }
      const auto* bytes = static_cast<const uint8_t*>(self->buffer.cdata().data());
      if (self->counting) {
        if (bytes[0] == static_cast<uint8_t>(PageMessage::sound)) self->sound_bytes += n;
        else self->picture_bytes += n;
      }
      if (bytes[0] == static_cast<uint8_t>(PageMessage::sound) && n >= 6) {
        // The last group's sample: the session's present when the message went out.
        uint32_t sample = 0;
        for (size_t o = 1; o + 5 <= n; o += 5 + 2 * size_t{bytes[o + 4]})
          sample = uint32_t{bytes[o]} | (uint32_t{bytes[o + 1]} << 8) | (uint32_t{bytes[o + 2]} << 16) |
                   (uint32_t{bytes[o + 3]} << 24);
        const double offset = std::chrono::duration<double, std::milli>(Clock::now() - self->connected).count() -
                              sample * 1000.0 / opl2_rate_hz;
        self->least_offset_ms = std::min(self->least_offset_ms, offset);
        if (self->counting) self->sound_offsets_ms.push_back(offset);
      }
      if (bytes[0] == static_cast<uint8_t>(PageMessage::frame) && n > 6 && (bytes[5] & frame_part_cells) != 0 &&
          self->key_pending) {
        self->key_pending = false;
        if (self->counting)
          self->latencies_ms->push_back(std::chrono::duration<double, std::milli>(Clock::now() - self->key_sent).count());
      }
      self->buffer.consume(n);
      self->read();
    });
  }

  void next_key() {
    auto self = shared_from_this();
    key_timer.expires_after(std::chrono::milliseconds(800 + random() % 800));
    key_timer.async_wait([self](beast::error_code ec) {
      if (ec || !self->open) return;
      if (!self->key_pending) {
        std::string m(1, static_cast<char>(VisitorMessage::keys));
        m.push_back(static_cast<char>(self->down ? NamedKey::down : NamedKey::up));
        m.append(5, '\0');
        self->down = !self->down;
        self->key_sent = Clock::now();
        self->key_pending = true;
        self->send(m);
      }
      self->next_key();
    });
  }
};

struct Server {
  pid_t pid = -1;
  unsigned short port = 0;
  bool start(const std::string& output, bool music) {
    int out[2];
    if (pipe(out) != 0) return false;
    std::vector<std::string> args = {"/usr/bin/taskset", "-c", measured_core_list(), std::string(KWZ_BINARY_DIR) + "/appform",
                                     "--web", "127.0.0.1:0", "--output-dir", output, "--max-sessions", "1000"};
    if (!music) args.emplace_back("--mute");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int e = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (e == 0 && read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    const size_t colon = line.find_last_of(':');
    if (e != 0 || colon == std::string::npos) return false;
    port = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
    return true;
  }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> found;
  FILE* list = popen(("ps -o pid= --ppid " + std::to_string(parent)).c_str(), "r");
  if (list == nullptr) return found;
  int child;
  while (std::fscanf(list, "%d", &child) == 1) found.push_back(child);
  pclose(list);
  return found;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_WebVisitors(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool music = state.range(1) != 0;
  const char* seconds_text = std::getenv("KWZ_WEB_BENCH_SECONDS");
  const int window_s = seconds_text != nullptr ? std::atoi(seconds_text) : 20;
  if (core_split().given < 3) {
    state.SkipWithError("needs a third core in its CPU set for the visitors besides the server's two");
    return;
  }
  keep_off_measured_cores();  // the visitors, inside the set it was given
  for (auto _ : state) {
    // A folder of its own for each case: the sessions of a case that saturated the cores may
    // still be writing their last lines into the one before.
    const ScratchFolder scratch("kwz-web-bench-" + std::to_string(n) + (music ? "-music" : "-muted"));
    if (scratch.path().empty()) {
      state.SkipWithError("no output folder");
      return;
    }
    const std::string& output = scratch.path();
    Server server;
    if (!server.start(output, music)) {
      state.SkipWithError("the server did not start");
      return;
    }
    net::io_context io;
    std::vector<double> latencies;
    std::vector<std::shared_ptr<Visitor>> visitors;
    for (int i = 0; i < n; ++i) {
      visitors.push_back(std::make_shared<Visitor>(io, music, 1000u + static_cast<unsigned>(i), &latencies));
      visitors.back()->start(server.port, i);
      io.run_for(std::chrono::milliseconds(20));  // visitors arrive one after another
    }
    io.run_for(std::chrono::seconds(6));  // the first fade and tune start for the last ones in
    const std::vector<pid_t> sessions = children_of(server.pid);
    int64_t ticks = cpu_ticks(server.pid);
    for (pid_t p : sessions) ticks += std::max<int64_t>(0, cpu_ticks(p));
    for (const auto& v : visitors) v->counting = true;
    const auto begin = Clock::now();
    io.run_for(std::chrono::seconds(window_s));
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    for (const auto& v : visitors) v->counting = false;
    int64_t ticks_after = cpu_ticks(server.pid);
    int64_t pss = 0;
    for (pid_t p : sessions) {
      ticks_after += std::max<int64_t>(0, cpu_ticks(p));
      pss += std::max<int64_t>(0, pss_kib(p));
    }
    size_t picture = 0, sound = 0;
    int open = 0;
    double latest_ms = 0;
    int late = 0;
    for (const auto& v : visitors) {
      picture += v->picture_bytes;
      sound += v->sound_bytes;
      open += v->open ? 1 : 0;
      for (double o : v->sound_offsets_ms) {
        latest_ms = std::max(latest_ms, o - v->least_offset_ms);
        if (o - v->least_offset_ms > 80) ++late;
      }
    }
    const double cpu_pct = static_cast<double>(ticks_after - ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
                           elapsed / 2 * 100;
    state.SetIterationTime(elapsed);
    state.counters["visitors"] = n;
    state.counters["sessions"] = static_cast<double>(sessions.size());
    state.counters["still_open"] = open;
    state.counters["cpu_pct_of_2_cores"] = cpu_pct;
    state.counters["pss_mib_per_session"] = sessions.empty() ? 0 : static_cast<double>(pss) / 1024 / static_cast<double>(sessions.size());
    state.counters["picture_bytes_per_s"] = static_cast<double>(picture) / elapsed / n;
    state.counters["sound_bytes_per_s"] = static_cast<double>(sound) / elapsed / n;
    state.counters["key_to_frame_p50_ms"] = percentile(latencies, 0.5);
    state.counters["key_to_frame_p99_ms"] = percentile(latencies, 0.99);
    state.counters["keys_answered"] = static_cast<double>(latencies.size());
    state.counters["sound_latest_ms"] = latest_ms;
    state.counters["sound_late_messages"] = late;
    for (const auto& v : visitors) {
      beast::error_code ec;
      beast::get_lowest_layer(v->ws).socket().close(ec);
    }
    io.run_for(std::chrono::milliseconds(200));
    server.stop();
  }
}

BENCHMARK(BM_WebVisitors)
    ->ArgNames({"visitors", "music"})
    ->ArgsProduct({{25, 50, 100, 200, 400}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
