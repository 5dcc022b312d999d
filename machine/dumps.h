// What a run leaves behind on request: the screen (rows 1..25 of screen memory) as raw bytes,
// UTF-8 text, an ANSI file or a PNG picture, and the machine's state as JSON.
#pragma once
#include <string>

#include "machine/backend.h"

// Writes the screen in the form the file name's extension asks for.
bool write_screen_dump(const std::string& path, std::string* error);
// The machine's state at the end of a run, as JSON.
std::string state_json(const RunResult& result);
bool write_state_dump(const std::string& path, const RunResult& result, std::string* error);
