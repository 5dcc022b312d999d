// artgen writes the stored screens' sources from the generators in this folder. It is not run
// by the build: the sources it writes are committed, and a change to the art is a change to a
// generator followed by a run of
//
//   artgen SOURCE_ROOT [WRITER...]
//
// which rewrites the sources of the named writers (all of them when none is named).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/art/generators.h"

namespace {

struct Entry {
  const char* name;
  ScreenWriter writer;
};

std::vector<Entry>& writers() {
  static std::vector<Entry> table;
  return table;
}

}  // namespace

bool register_writer(const char* name, ScreenWriter writer) {
  writers().push_back({name, writer});
  return true;
}

std::string screen_path(const std::string& root, const char* folder, const char* stem) {
  return root + "/" + folder + "/screens/" + stem + ".screen";
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: artgen SOURCE_ROOT [WRITER...]\nwriters:");
    for (const Entry& e : writers()) std::fprintf(stderr, " %s", e.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const std::string root = argv[1];
  int run = 0;
  for (const Entry& e : writers()) {
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || std::string(argv[i]) == e.name;
    if (!wanted) continue;
    e.writer(root);
    ++run;
  }
  for (int i = 2; i < argc; ++i) {
    bool known = false;
    for (const Entry& e : writers()) known = known || std::string(argv[i]) == e.name;
    if (!known) {
      std::fprintf(stderr, "artgen: no writer named %s\n", argv[i]);
      return 2;
    }
  }
  std::printf("artgen: %d writer%s run\n", run, run == 1 ? "" : "s");
  return 0;
}
