// The benchmark table: reads the JSON files the benchmark programs wrote
// (--benchmark_format=json) and prints one Markdown table of the figures that matter, each
// beside what it is measured against, with the machine it was measured on above it. A row
// whose benchmark did not run says why. Usage: bench_table results/*.json
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Just enough JSON for Google Benchmark's output: objects, arrays, strings, numbers, literals.
struct Json {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  bool truth = false;
  double value = 0;
  std::string text;
  std::vector<Json> items;            // an array's, or an object's values
  std::vector<std::string> keys;      // an object's names, one for each of its items

  const Json* member(const std::string& name) const {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == name) return &items[i];
    return nullptr;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  bool read(Json* out) {
    if (!value(out)) return false;
    space();
    return at_ == s_.size();
  }

 private:
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  bool literal(const char* word) {
    const std::string w = word;
    if (s_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool text(std::string* out) {
    if (s_[at_] != '"') return false;
    ++at_;
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (c == '\\' && at_ < s_.size()) {
        c = s_[at_++];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
        else if (c == 'u') {  // names and labels here are ASCII: keep the code's low byte
          c = static_cast<char>(std::strtol(s_.substr(at_, 4).c_str(), nullptr, 16));
          at_ += 4;
        }
      }
      out->push_back(c);
    }
    if (at_ >= s_.size()) return false;
    ++at_;
    return true;
  }
  bool value(Json* out) {
    space();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') {
      out->kind = Json::object;
      ++at_;
      space();
      if (s_[at_] == '}') {
        ++at_;
        return true;
      }
      for (;;) {
        space();
        std::string key;
        if (!text(&key)) return false;
        space();
        if (s_[at_++] != ':') return false;
        Json v;
        if (!value(&v)) return false;
        out->keys.push_back(std::move(key));
        out->items.push_back(std::move(v));
        space();
        if (s_[at_] == ',') {
          ++at_;
          continue;
        }
        return s_[at_++] == '}';
      }
    }
    if (c == '[') {
      out->kind = Json::array;
      ++at_;
      space();
      if (s_[at_] == ']') {
        ++at_;
        return true;
      }
      for (;;) {
        Json v;
        if (!value(&v)) return false;
        out->items.push_back(std::move(v));
        space();
        if (s_[at_] == ',') {
          ++at_;
          continue;
        }
        return s_[at_++] == ']';
      }
    }
    if (c == '"') {
      out->kind = Json::string;
      return text(&out->text);
    }
    if (literal("true")) {
      out->kind = Json::boolean;
      out->truth = true;
      return true;
    }
    if (literal("false")) {
      out->kind = Json::boolean;
      return true;
    }
    if (literal("null")) return true;
    char* end = nullptr;
    out->kind = Json::number;
    out->value = std::strtod(s_.c_str() + at_, &end);
    if (end == s_.c_str() + at_) return false;
    at_ = static_cast<size_t>(end - s_.c_str());
    return true;
  }

  const std::string& s_;
  size_t at_ = 0;
};

std::vector<Json> runs;      // every benchmark of every file
const Json* context = nullptr;  // the first file's description of the machine
std::vector<Json> files;

// The benchmark of that name: the name itself, or with what Google Benchmark appends after a
// "/" (iterations, manual time).
const Json* find_run(const std::string& name) {
  for (const Json& r : runs) {
    const Json* n = r.member("name");
    if (n == nullptr) continue;
    if (n->text == name || n->text.rfind(name + "/", 0) == 0) return &r;
  }
  return nullptr;
}

double field(const Json& run, const char* name) {
  const Json* v = run.member(name);
  return v != nullptr ? v->value : 0;
}

// A time field of a run in the unit asked for ("ns", "us", "ms", "s").
double time_in(const Json& run, const char* which, const std::string& unit) {
  auto scale = [](const std::string& u) { return u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1.0; };
  const Json* u = run.member("time_unit");
  return field(run, which) * scale(u != nullptr ? u->text : "ns") / scale(unit);
}

// Three significant digits, never in exponent form.
std::string num(double v) {
  char buf[64];
  const double a = v < 0 ? -v : v;
  if (a >= 100) std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (a >= 10) std::snprintf(buf, sizeof buf, "%.1f", v);
  else if (a >= 1) std::snprintf(buf, sizeof buf, "%.2f", v);
  else std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string bytes(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f B", v);
  return buf;
}

struct Cells {
  std::string result, against;
};

// A row of the table: what is measured, the case, the benchmark, and how its figures are put.
struct Row {
  const char* measure;
  std::string what;
  std::string benchmark;
  Cells (*cells)(const Json& run, const Row& row);
  const char* counter = "";
};

Cells session(const Json& r, const Row& /*row*/) {
  return {num(time_in(r, "real_time", "ms")) + " ms wall",
          num(field(r, "virtual_s_per_run")) + " s virtual (" + num(field(r, "wall_pct_of_virtual")) + " %)"};
}

Cells terminal_frame(const Json& r, const Row& row) {
  return {bytes(field(r, row.counter)) + " in " + num(time_in(r, "real_time", "us")) + " µs",
          bytes(field(r, "min_bytes_per_frame")) + " least"};
}

Cells window_frame(const Json& r, const Row& /*row*/) {
  return {num(time_in(r, "real_time", "ms")) + " ms", "14.3 ms a frame at 70 Hz"};
}

Cells idle_cpu(const Json& r, const Row& /*row*/) { return {num(field(r, "cpu_pct_of_core")) + " % of a core", "5 s at the menu"}; }

Cells sound_minute(const Json& r, const Row& /*row*/) {
  const double cpu_s = time_in(r, "cpu_time", "s");
  return {num(cpu_s) + " s CPU", "60 s of sound (" + num(cpu_s / 60 * 100) + " % of a core)"};
}

Cells sound_replay(const Json& r, const Row& /*row*/) {
  return {num(time_in(r, "cpu_time", "us")) + " µs CPU", "60 s of ticks"};
}

Cells sound_buffer(const Json& r, const Row& /*row*/) {
  return {num(time_in(r, "cpu_time", "us")) + " µs CPU", num(field(r, "budget_us") / 1000) + " ms of sound"};
}

Cells fidelity(const Json& r, const Row& /*row*/) {
  const double level_db = field(r, "level_offset_db");
  return {(level_db >= 0 ? "+" : "") + num(level_db) + " dB level, " + num(field(r, "envelope_error_db")) +
              " dB envelope error",
          "Nuked OPL3, 20 s of each tune in 20 ms windows"};
}

Cells startup(const Json& r, const Row& /*row*/) {
  return {num(time_in(r, "real_time", "ms")) + " ms", "mean of " + std::to_string(static_cast<long>(field(r, "iterations"))) + " starts"};
}

Cells peak(const Json& r, const Row& /*row*/) { return {num(field(r, "peak_rss_kib") / 1024) + " MiB", "VmHWM at the exit"}; }

Cells door_sessions(const Json& r, const Row& /*row*/) {
  return {num(field(r, "doors_cpu_pct_of_two_cores_menu")) + " % / " + num(field(r, "doors_cpu_pct_of_two_cores_typing")) +
              " % of 2 cores (menu / typing), " + num(field(r, "pss_mib_per_session")) + " MiB PSS each, echo p50 " +
              num(field(r, "echo_p50_ms")) + " ms p99 " + num(field(r, "echo_p99_ms")) + " ms, " +
              num(field(r, "failures")) + " failed",
          "under 60 %, 1 GiB in all (" + num(field(r, "pss_mib_total")) + " MiB), p99 under 50 ms, none failed"};
}

Cells web_visitors(const Json& r, const Row& /*row*/) {
  return {num(field(r, "cpu_pct_of_2_cores")) + " % of 2 cores, " + num(field(r, "pss_mib_per_session")) +
              " MiB PSS each, picture " + num(field(r, "picture_bytes_per_s")) + " B/s, sound " +
              num(field(r, "sound_bytes_per_s")) + " B/s each, key to frame p50 " + num(field(r, "key_to_frame_p50_ms")) +
              " ms p99 " + num(field(r, "key_to_frame_p99_ms")) + " ms, sound at most " +
              num(field(r, "sound_latest_ms")) + " ms late (" + num(field(r, "sound_late_messages")) + " past 80 ms)",
          "400 with music under 60 % of 2 cores, p99 under 50 ms, sound under 1 kB/s, none past 80 ms"};
}

std::vector<Row> table_rows() {
  std::vector<Row> rows = {
      {"Headless session, wall against virtual time", "appform: title menu straight to the exit",
       "BM_appform_straight_to_exit", session},
      {"", "appform: info page for 20 s, then the exit", "BM_appform_info_page_then_exit", session},
      {"", "appform: an application typed in full, saved, the exit", "BM_appform_type_and_save", session},
      {"", "reqform: boot text, Esc, closing screen", "BM_reqform_escape_to_end", session},
      {"", "reqform: a request saved, closing scroll and screen", "BM_reqform_request_saved", session},
  };
  const struct {
    const char* name;
    const char* what;
    const char* counter;
  } frames[] = {{"BM_spinner_turn", "spinner turn", "bytes_per_turn"},
                {"BM_menu_move", "menu move", "bytes_per_move"},
                {"BM_fade_step", "fade step", "bytes_per_step"},
                {"BM_full_redraw", "full redraw", "bytes_per_frame"}};
  const struct {
    const char* arg;
    const char* name;
  } modes[] = {{"24", "24-bit"}, {"256", "256 colours"}, {"16", "16 colours"}};
  bool first = true;
  for (const auto& m : modes)
    for (const auto& f : frames) {
      rows.push_back({first ? "Terminal renderer, per frame" : "", std::string(f.what) + ", " + m.name,
                      std::string(f.name) + "/" + m.arg, terminal_frame, f.counter});
      first = false;
    }
  const std::vector<Row> rest = {
      {"Window renderer, per frame", "full redraw, scale 1", "BM_WindowFrame/scale:1/full:1", window_frame},
      {"", "full redraw, scale 2", "BM_WindowFrame/scale:2/full:1", window_frame},
      {"", "fade step, scale 1", "BM_WindowFrame/scale:1/full:0", window_frame},
      {"", "fade step, scale 2", "BM_WindowFrame/scale:2/full:0", window_frame},
      {"", "appform's window idle at the menu", "BM_IdleMenuCpu", idle_cpu},
      {"", "appform's start to its window on the screen", "BM_WindowStartUp", startup},
      {"", "appform's start to the first frame in its window", "BM_WindowStartToFirstFrame", startup},
      {"Sound, replay and chip per minute of sound", "Nuked OPL3", "BM_ReplayAndChip/0", sound_minute},
      {"", "DOSBox OPL", "BM_ReplayAndChip/1", sound_minute},
      {"", "MAME OPL", "BM_ReplayAndChip/2", sound_minute},
      {"", "the replay alone (headless, no --wav)", "BM_ReplayOnly", sound_replay},
      {"", "one SDL buffer, Nuked OPL3", "BM_CallbackBuffer", sound_buffer},
      {"Sound, fidelity against Nuked OPL3", "DOSBox OPL", "BM_FidelityAgainstNuked/1", fidelity},
      {"", "MAME OPL", "BM_FidelityAgainstNuked/2", fidelity},
      {"Process start to its end", "appform --version", "BM_Version/0", startup},
      {"", "reqform --version", "BM_Version/1", startup},
      {"", "appform --headless, menu straight to the exit (3 keys)", "BM_HeadlessFewKeys/0", startup},
      {"", "reqform --headless, Esc after the boot text", "BM_HeadlessFewKeys/1", startup},
      {"Start-up to the first frame in a terminal", "appform", "BM_StartupToFirstFrame/0", startup},
      {"", "reqform", "BM_StartupToFirstFrame/1", startup},
      {"Peak memory", "appform, headless session (info page)", "BM_PeakMemoryHeadless/0", peak},
      {"", "reqform, headless session (request saved)", "BM_PeakMemoryHeadless/1", peak},
      {"", "appform, terminal session with sound", "BM_PeakMemoryTerminal/0", peak},
      {"", "reqform, terminal session with sound", "BM_PeakMemoryTerminal/1", peak},
      {"Socket doors on two cores, callers typing", "50 sessions", "BM_DoorSessions/50", door_sessions},
      {"", "100 sessions", "BM_DoorSessions/100", door_sessions},
      {"", "200 sessions", "BM_DoorSessions/200", door_sessions},
      {"", "400 sessions", "BM_DoorSessions/400", door_sessions},
      {"", "800 sessions (where it begins to break)", "BM_DoorSessions/800", door_sessions},
      {"Web visitors on two cores, keys at human speed", "25, music", "BM_WebVisitors/visitors:25/music:1/iterations:1/manual_time", web_visitors},
      {"", "50, music", "BM_WebVisitors/visitors:50/music:1/iterations:1/manual_time", web_visitors},
      {"", "100, music", "BM_WebVisitors/visitors:100/music:1/iterations:1/manual_time", web_visitors},
      {"", "200, music", "BM_WebVisitors/visitors:200/music:1/iterations:1/manual_time", web_visitors},
      {"", "400, music", "BM_WebVisitors/visitors:400/music:1/iterations:1/manual_time", web_visitors},
      {"", "25, muted", "BM_WebVisitors/visitors:25/music:0/iterations:1/manual_time", web_visitors},
      {"", "50, muted", "BM_WebVisitors/visitors:50/music:0/iterations:1/manual_time", web_visitors},
      {"", "100, muted", "BM_WebVisitors/visitors:100/music:0/iterations:1/manual_time", web_visitors},
      {"", "200, muted", "BM_WebVisitors/visitors:200/music:0/iterations:1/manual_time", web_visitors},
      {"", "400, muted", "BM_WebVisitors/visitors:400/music:0/iterations:1/manual_time", web_visitors},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

void print_machine() {
  std::string line = "Measured on " + cpu_model() + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs";
  if (context != nullptr) {
    if (const Json* mhz = context->member("mhz_per_cpu")) line += " at " + num(mhz->value) + " MHz";
    if (const Json* load = context->member("load_avg"); load != nullptr && !load->items.empty())
      line += ", load average " + num(load->items[0].value);
    if (const Json* date = context->member("date")) line += ", " + date->text.substr(0, 10);
  }
  std::printf("%s.\n\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RESULTS.json...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    Json doc;
    if (!JsonReader(s.str()).read(&doc)) {
      std::fprintf(stderr, "%s: not a benchmark result (JSON)\n", argv[i]);
      continue;
    }
    files.push_back(std::move(doc));
  }
  for (const Json& doc : files) {
    if (context == nullptr) context = doc.member("context");
    if (const Json* b = doc.member("benchmarks"))
      for (const Json& r : b->items) runs.push_back(r);
  }
  print_machine();
  std::printf("| Measure | Case | Result | Against |\n|---|---|---|---|\n");
  for (const Row& row : table_rows()) {
    const Json* run = find_run(row.benchmark);
    Cells cells;
    if (run == nullptr) {
      cells = {"not measured", "no result of " + row.benchmark};
    } else if (const Json* error = run->member("error_occurred"); error != nullptr && error->truth) {
      const Json* message = run->member("error_message");
      cells = {"not measured", message != nullptr ? message->text : "an error"};
    } else {
      cells = row.cells(*run, row);
    }
    std::printf("| %s | %s | %s | %s |\n", row.measure, row.what.c_str(), cells.result.c_str(), cells.against.c_str());
  }
  return 0;
}
