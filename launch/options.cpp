// Command-line parsing by hand: a dozen options, "--name value" or "--name=value", and clear
// refusals that name the bad argument.
#include "launch/options.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "hosts/session/caller_folder.h"
#include "machine/key_script.h"

namespace {

// Minutes as a whole or decimal number ("10", "0.05"), more than 0 and at most a week, in ms.
bool parse_minutes(const std::string& text, int64_t* ms) {
  int64_t whole = 0, fraction = 0, scale = 1;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    if (whole > 10080) return false;
  }
  const bool digits_before = i > 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (scale == 1000000) return false;
      fraction = fraction * 10 + (text[i] - '0');
      scale *= 10;
    }
  }
  if (i != text.size() || (!digits_before && scale == 1)) return false;
  const int64_t value = whole * 60000 + (fraction * 60000 + scale / 2) / scale;
  if (value <= 0 || value > int64_t{10080} * 60000) return false;
  *ms = value;
  return true;
}

}  // namespace

std::string usage_text(const char* program) {
  std::string p = program;
  return "Usage: " + p + " [--terminal | --window | --headless | --door DROPFILE | --door-stdio] [OPTION]...\n"
         "Runs " + p + " of the kwz-forms in a terminal, in a window, or headless.\n"
         "Without a choice: the terminal when standard input and output are terminals, else a\n"
         "window when a display can be opened.\n"
         "\n"
         "Terminal and window:\n"
         "  --mute                 no sound\n"
         "  --charset=cp437        send code page 437 bytes (terminals of the board world)\n"
         "  --colors=16|256|24bit  force a colour mode instead of asking the terminal\n"
         "  --aspect               stretch the window to 4:3 as a monitor shows it\n"
         "  --scale N              open the window at N times the picture (1-8); Alt+Enter: full screen\n"
         "\n"
         "Headless (with --headless):\n"
         "  --keys SCRIPT          keys to type, e.g. '<Down><Down><Enter>'\n"
         "  --keys-file FILE       the same from a file (line ends ignored)\n"
         "  --clock YYYY-MM-DDTHH:MM:SS.hh   start time of the virtual clock\n"
         "  --screen-out FILE      screen at the end: .bin, .txt, .ans or .png\n"
         "  --state-out FILE       state at the end as JSON\n"
         "  --wav FILE             the run's sound as a WAV file\n"
         "  --idle-limit MS        stop (status 124) after MS ms without a key (60000)\n"
         "\n"
         "Board door (ANSI-BBS: code page 437, 16 colours, 80x25, no sound):\n"
         "  --door DROPFILE        the caller named by a DOOR32.SYS or DOOR.SYS drop file, on\n"
         "                         standard I/O or the socket the drop file names\n"
         "  --door-stdio           the caller on standard I/O, no drop file (sshd, telnetd)\n"
         "  --output-dir DIR       where the callers' folders and door.log are (.)\n"
         "  --caller NAME          the caller's folder where no drop file names one\n"
         "  --idle-minutes N       end after N minutes without a key (10)\n"
         "\n"
         "  --help                 this text\n"
         "  --version              the version\n"
         "\n"
         "Key script: printable characters stand for themselves; <Enter> <Tab> <S-Tab> <Esc>\n"
         "<BS> <Space> <Up> <Down> <Left> <Right> <Home> <End> <Del> <F1>..<F10> <C-a>..<C-z>\n"
         "<Break> <lt> <x:HH> <scan:HH>; <wait:MS> delays and <at:MS> schedules the next key.\n";
}

bool parse_options(int argc, char** argv, Options* out, std::string* error) {
  *out = Options{};
  bool headless_only = false;
  std::string headless_option;
  std::string door_option;  // the last option that needs a door
  int forced = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      has_value = true;
    }
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    auto no_value = [&]() -> bool {
      if (!has_value) return true;
      *error = "option " + arg + " takes no value";
      return false;
    };
    if (arg == "--headless" || arg == "--terminal" || arg == "--window") {
      if (!no_value()) return false;
      ++forced;
      out->backend = arg == "--headless"   ? BackendKind::headless
                     : arg == "--terminal" ? BackendKind::terminal
                                           : BackendKind::window;
    } else if (arg == "--keys" || arg == "--keys-file") {
      if (!take_value()) return false;
      if (!out->keys.empty() || out->keys_from_file) {
        *error = "--keys and --keys-file are given once, and not together";
        return false;
      }
      if (arg == "--keys") {
        out->keys = value;
      } else {
        std::ifstream in(value, std::ios::binary);
        if (!in) {
          *error = "--keys-file: cannot read " + value;
          return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        out->keys = text.str();
        out->keys_from_file = true;
      }
      headless_only = true;
      headless_option = arg;
    } else if (arg == "--clock") {
      if (!take_value()) return false;
      if (!parse_clock(value, &out->clock)) {
        *error = "--clock: '" + value + "' is not a time of the form YYYY-MM-DDTHH:MM:SS.hh";
        return false;
      }
      out->clock_given = true;
      headless_only = true;
      headless_option = arg;
    } else if (arg == "--screen-out" || arg == "--state-out" || arg == "--wav") {
      if (!take_value()) return false;
      if (value.empty()) {
        *error = "option " + arg + " needs a file name";
        return false;
      }
      if (arg == "--screen-out") {
        const size_t dot = value.find_last_of('.');
        const std::string ext = dot == std::string::npos ? "" : value.substr(dot);
        if (ext != ".bin" && ext != ".txt" && ext != ".ans" && ext != ".png") {
          *error = "--screen-out: '" + value + "' must end in .bin, .txt, .ans or .png";
          return false;
        }
        out->screen_out = value;
      } else if (arg == "--state-out") {
        out->state_out = value;
      } else {
        out->wav = value;
      }
      headless_only = true;
      headless_option = arg;
    } else if (arg == "--idle-limit") {
      if (!take_value()) return false;
      if (!parse_milliseconds(value, &out->idle_limit_ms)) {
        *error = "--idle-limit: '" + value + "' is not a number of milliseconds";
        return false;
      }
      headless_only = true;
      headless_option = arg;
    } else if (arg == "--door" || arg == "--door-stdio") {
      if (arg == "--door" ? !take_value() : !no_value()) return false;
      if (arg == "--door" && value.empty()) {
        *error = "option --door needs a drop file";
        return false;
      }
      ++forced;
      out->backend = BackendKind::door;
      out->drop_file = value;
    } else if (arg == "--output-dir" || arg == "--caller" || arg == "--idle-minutes") {
      if (!take_value()) return false;
      if (arg == "--output-dir") {
        if (value.empty()) {
          *error = "option --output-dir needs a folder";
          return false;
        }
        out->output_dir = value;
      } else if (arg == "--caller") {
        if (!caller_name_allowed(value)) {
          *error = "--caller: '" + value + "' is not 1 to 64 letters, digits, '-', '_' or '.' (not first)";
          return false;
        }
        out->caller = value;
      } else if (!parse_minutes(value, &out->idle_ms)) {
        *error = "--idle-minutes: '" + value + "' is not a number of minutes above 0";
        return false;
      }
      door_option = arg;
    } else if (arg == "--mute") {
      if (!no_value()) return false;
      out->mute = true;
    } else if (arg == "--aspect") {
      if (!no_value()) return false;
      out->aspect = true;
    } else if (arg == "--scale") {
      if (!take_value()) return false;
      if (value.size() != 1 || value[0] < '1' || value[0] > '8') {
        *error = "--scale: '" + value + "' is not a whole factor from 1 to 8";
        return false;
      }
      out->scale = value[0] - '0';
    } else if (arg == "--charset") {
      if (!take_value()) return false;
      if (value != "cp437" && value != "utf-8" && value != "utf8") {
        *error = "--charset: '" + value + "' is not cp437 or utf-8";
        return false;
      }
      out->cp437_charset = value == "cp437";
    } else if (arg == "--colors") {
      if (!take_value()) return false;
      if (value == "16") out->colors = 16;
      else if (value == "256") out->colors = 256;
      else if (value == "24bit" || value == "truecolor") out->colors = 24;
      else {
        *error = "--colors: '" + value + "' is not 16, 256 or 24bit";
        return false;
      }
    } else if (arg == "--help" || arg == "-h") {
      out->help = true;
    } else if (arg == "--version") {
      out->version = true;
    } else {
      *error = "unknown argument '" + std::string(argv[i]) + "' (see --help)";
      return false;
    }
  }
  if (forced > 1) {
    *error = "choose one of --headless, --terminal, --window, --door and --door-stdio";
    return false;
  }
  std::vector<ScriptKey> keys;
  if (!parse_key_script(out->keys, out->keys_from_file, &keys, error)) return false;
  if (headless_only && out->backend != BackendKind::headless) {
    *error = headless_option + " needs --headless";
    return false;
  }
  if (!door_option.empty() && out->backend != BackendKind::door) {
    *error = door_option + " needs --door or --door-stdio";
    return false;
  }
  return true;
}
