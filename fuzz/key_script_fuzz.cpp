// Fuzzes the key script parser: no input may crash it, and a script it accepts must come back
// the same when its keys are written out again and parsed anew.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/key_script.h"

namespace {

std::string write_script(const std::vector<ScriptKey>& keys) {
  std::string s;
  char buf[32];
  for (const ScriptKey& k : keys) {
    // Waits before one key add up past what one token holds (9 digits): several tokens.
    for (int64_t left = k.wait_ms; left > 0; left -= 999999999)
      s += "<wait:" + std::to_string(left < 999999999 ? left : 999999999) + ">";
    if (k.at_ms >= 0) s += "<at:" + std::to_string(k.at_ms) + ">";
    if (k.is_break) {
      s += "<Break>";
    } else if (k.key.character != 0) {
      std::snprintf(buf, sizeof buf, "<x:%02x>", k.key.character);
      s += buf;
    } else {
      std::snprintf(buf, sizeof buf, "<scan:%02x>", k.key.scan);
      s += buf;
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool from_file : {false, true}) {
    std::vector<ScriptKey> keys;
    std::string error;
    if (!parse_key_script(text, from_file, &keys, &error)) {
      if (error.empty()) std::abort();  // a refusal always says why
      continue;
    }
    if (keys.size() > size) std::abort();
    std::vector<ScriptKey> again;
    if (!parse_key_script(write_script(keys), false, &again, &error)) std::abort();
    if (again.size() != keys.size()) std::abort();
    for (size_t i = 0; i < keys.size(); ++i) {
      const ScriptKey& a = keys[i];
      const ScriptKey& b = again[i];
      if (a.is_break != b.is_break || a.wait_ms != b.wait_ms || a.at_ms != b.at_ms) std::abort();
      if (!a.is_break && a.key.character != b.key.character) std::abort();
      if (!a.is_break && a.key.character == 0 && a.key.scan != b.key.scan) std::abort();
    }
  }
  return 0;
}
