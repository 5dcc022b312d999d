// What the asset tools share: reading a whole source file, and the stem of its name, which
// names the data it compiles into.
#pragma once
#include <string>

// Reads the file at path; on failure says so on standard error and returns false.
bool read_source_file(const char* path, std::string* text);

// Writes what a tool made; on failure says so on standard error and returns false.
bool write_output_file(const char* path, const std::string& bytes);

// "reqform/tunes/reqform.tune" -> "reqform".
std::string source_stem(const char* path);
