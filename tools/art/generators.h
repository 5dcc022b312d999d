// The art generator's table of screen writers. Each file of screens registers its writer
// under a name, so that a new set of screens needs no change to the generator's main.
#pragma once
#include <string>

// A writer puts its screen sources under the source tree's root (e.g. root/appform/screens).
using ScreenWriter = void (*)(const std::string& root);

// Adds a writer; used as `static const bool registered = register_writer("name", write_x);`.
bool register_writer(const char* name, ScreenWriter writer);

// A source path under the root, for writers: screen_path(root, "appform", "title_0").
std::string screen_path(const std::string& root, const char* folder, const char* stem);
