// One line per message, written with a single call so that messages of programs sharing a
// terminal or a log do not interleave within a line.
#include "machine/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* name_in_use = nullptr;

}  // namespace

void set_program_name(const char* name) { name_in_use = name; }

const char* program_name() { return name_in_use != nullptr ? name_in_use : program_invocation_short_name; }

void print_message(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // va_start has set args; the analyzer loses it through the std:: wrapper of vsnprintf.
  std::vsnprintf(text, sizeof text, format, args);  // NOLINT(clang-analyzer-valist.Uninitialized)
  va_end(args);
  std::fflush(stdout);  // what the program said before comes first
  std::fprintf(stderr, "%s: %s\n", program_name(), text);
  std::fflush(stderr);
}

std::string cannot_write_text(const std::string& path, int host_errno) {
  return "cannot write '" + path + "': " + std::strerror(host_errno);
}
