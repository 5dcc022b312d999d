// Fuzzes the tune source parser: no input may crash it; an accepted source gives a module that
// any HSC player can take (its size, an order list that starts on a pattern and names only
// patterns it holds), and the replay plays it for a while without reading outside it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/opl2.h"
#include "music/hsc_layout.h"
#include "music/replay.h"
#include "tools/tune_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!parse_tune_source("fuzz.tune", text, &bytes, &error)) {
    if (error.rfind("fuzz.tune:", 0) != 0) std::abort();  // file:line: message
    return 0;
  }
  constexpr size_t first_pattern = hsc_pattern_offset;
  if (bytes.size() < first_pattern + hsc_pattern_bytes ||
      (bytes.size() - first_pattern) % hsc_pattern_bytes != 0)
    std::abort();
  const size_t patterns = (bytes.size() - first_pattern) / hsc_pattern_bytes;
  if (patterns > hsc_max_patterns) std::abort();
  const uint8_t* order = bytes.data() + hsc_order_offset;
  if (order[0] >= patterns) std::abort();
  for (int i = 0; i < hsc_positions && order[i] < 0x80; ++i)
    if (order[i] >= patterns) std::abort();
  // Exactly the module's bytes on the heap, so that a read past them is caught.
  std::vector<uint8_t> exact(bytes);
  exact.shrink_to_fit();
  const HscModule module = {exact.data(), static_cast<uint32_t>(exact.size()), 0, "fuzz"};
  replay_start(module);
  replay_fade();
  for (int tick = 0; tick < 600; ++tick) replay_tick();
  replay_silence();
  return 0;
}
