// The libFuzzer entry of the programs' fuzz programs: each input goes to the checks that the
// program's fuzz program links.
#include <cstddef>
#include <cstdint>

#include "fuzz/program_harness.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_anchor_artifacts(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_one_input(data, size);
  return 0;
}
