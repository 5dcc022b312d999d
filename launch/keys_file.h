// Reading a key script from a file (--keys-file): only a regular file, and only up to a size
// that no typed script comes near, so that /dev/zero, a FIFO or a directory is refused at once.
#pragma once
#include <cstdint>
#include <string>

constexpr int64_t keys_file_limit_bytes = 4 * 1024 * 1024;
constexpr const char* keys_file_limit_text = "4 MiB";

// The whole file into *text; false with the reason ("is not a regular file") in *why.
bool read_keys_file(const std::string& path, std::string* text, std::string* why);
