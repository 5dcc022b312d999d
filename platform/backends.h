// The three back ends, made by the run loop.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/options.h"

std::unique_ptr<Backend> make_headless_backend(const Options& options);
// Null when this build or this host has no terminal back end (why in *why).
std::unique_ptr<Backend> make_terminal_backend(const Options& options, std::string* why);
// Null when no window can be opened (why in *why); *no_display is set when there was no
// display at all, as opposed to a display and something else missing (the font, say).
std::unique_ptr<Backend> make_window_backend(const Options& options, std::string* why,
                                             bool* no_display = nullptr);
