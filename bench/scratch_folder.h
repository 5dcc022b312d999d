// A benchmark's own scratch folder under $TMPDIR (or /tmp), made new for each run and removed
// at its end unless KWZ_BENCH_KEEP is set, so that two benchmarks at once never share a folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolder {
 public:
  // name: the folder's prefix, e.g. "kwz-door-bench"; path() is empty when it could not be made.
  explicit ScratchFolder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty() && std::getenv("KWZ_BENCH_KEEP") == nullptr) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
