// The headless host: a virtual clock, keys from a script, dumps at the end.
#pragma once
#include <memory>

#include "hosts/host_options.h"
#include "machine/backend.h"

std::unique_ptr<Backend> make_headless_backend(const Options& options);
