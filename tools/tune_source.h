// The parser of tune sources (.tune): instruments as named sets of OPL2 parameters, patterns as
// rows of notes and effects, and the order list, turned into the bytes of an HSC-Tracker
// module. Shared by the compiler, its tests and its fuzz program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Parses text (the whole source; path only names it in messages) into the module's bytes. On
// failure returns false with "path:line: message" in *error.
bool parse_tune_source(const std::string& path, const std::string& text,
                       std::vector<uint8_t>* module, std::string* error);
