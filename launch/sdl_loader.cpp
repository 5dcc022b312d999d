// The SDL module is looked for beside the program first (a build tree, or a program installed
// with its module next to it), then where the install put it.
#include "launch/sdl_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

const SdlModule* loaded = nullptr;

std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

const SdlModule* load_sdl_module(std::string* why) {
  if (loaded != nullptr) return loaded;
  const std::string beside = program_folder() + "/" KWZ_SDL_MODULE_FILE;
  std::string error;
  for (const std::string& path : {beside, std::string(KWZ_SDL_MODULE_INSTALLED)}) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (error.empty() || access(path.c_str(), F_OK) == 0) error = dlerror();
      continue;
    }
    auto entry = reinterpret_cast<const SdlModule* (*)()>(dlsym(handle, KWZ_SDL_MODULE_ENTRY));
    if (entry == nullptr) {
      error = path + ": not the program's SDL module";
      dlclose(handle);
      continue;
    }
    loaded = entry();
    return loaded;
  }
  *why = "cannot load the window and sound module (" + error + ")";
  return nullptr;
}
