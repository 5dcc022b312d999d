// The command line both programs share, parsed into the hosts' settings by the option table
// (option_table.h), and the --help text made from the same table.
#pragma once
#include <string>

#include "hosts/host_options.h"

// Parses argv. On a bad command line returns false with a message for standard error.
bool parse_options(int argc, char** argv, Options* out, std::string* error);

// The --help text of a program: its usage line, its own lines (what it does, its keys and its
// files), the options by the hosts they apply to, the key script and the manual page.
std::string usage_text(const char* program, const char* program_help = nullptr);
