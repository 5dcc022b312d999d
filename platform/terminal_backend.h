// The terminal back end on descriptors of the caller's choice: the program's own terminal is
// standard input and output (make_terminal_backend), a test's is one side of a pty.
#pragma once
#include <memory>

#include "platform/backend.h"
#include "platform/options.h"

std::unique_ptr<Backend> make_terminal_backend_on(const Options& options, int in_fd, int out_fd);
