// The terminal back end is not built yet: the run loop falls back as if there were none.
#include "platform/backends.h"

std::unique_ptr<Backend> make_terminal_backend(const Options&, std::string* why) {
  *why = "the terminal back end is not in this build yet (use --headless)";
  return nullptr;
}
