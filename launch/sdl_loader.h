// The SDL module, loaded the first time a window or a sound device is wanted.
#pragma once
#include <string>

#include "hosts/sdl/sdl_module.h"

// Null when the module cannot be loaded (why in *why). Loaded once; later calls give the same.
const SdlModule* load_sdl_module(std::string* why);
