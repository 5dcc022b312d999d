// The caller's alias: a fixed buffer, so that the program logic reads it without a heap.
#include "machine/caller.h"

#include <cstring>

namespace {

char alias[caller_alias_capacity + 1];

}  // namespace

void set_caller_alias(const char* given) {
  size_t n = given != nullptr ? std::strlen(given) : 0;
  if (n > static_cast<size_t>(caller_alias_capacity)) n = caller_alias_capacity;
  if (n > 0) std::memcpy(alias, given, n);
  alias[n] = 0;
}

const char* caller_alias() { return alias; }
