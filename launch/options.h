// The command line both programs share, parsed into the hosts' settings.
#pragma once
#include <cstdint>
#include <string>

#include "hosts/host_options.h"

// Parses argv. On a bad command line returns false with a message for standard error.
bool parse_options(int argc, char** argv, Options* out, std::string* error);

// The --help text of a program.
std::string usage_text(const char* program);
