// The window back end is not built yet: the run loop falls back as if there were no display.
#include "platform/backends.h"

std::unique_ptr<Backend> make_window_backend(const Options&, std::string* why) {
  *why = "the window back end is not in this build yet (use --headless)";
  return nullptr;
}
