// Compiles a tune source (.tune) into a C++ file holding one constant HscModule, or into the
// module's bytes as an .hsc file that any HSC player takes. See tools/README.md.
//
//   tune_compiler SOURCE OUTPUT.cpp SYMBOL NUMBER
//   tune_compiler SOURCE OUTPUT.hsc
//
// A bad source is refused with "file:line: message" and exit status 1.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tools/source_file.h"
#include "tools/tune_source.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 3) {
    std::fprintf(stderr, "usage: tune_compiler SOURCE OUTPUT.cpp SYMBOL NUMBER\n"
                         "       tune_compiler SOURCE OUTPUT.hsc\n");
    return 2;
  }
  std::string text;
  if (!read_source_file(argv[1], &text)) return 1;
  std::vector<uint8_t> module;
  std::string error;
  if (!parse_tune_source(argv[1], text, &module, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string stem = source_stem(argv[1]);

  std::ostringstream out;
  if (argc == 3) {
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  } else {
    out << "// Generated from " << stem << ".tune by tune_compiler; edit the source.\n"
        << "#include \"music/music.h\"\n\n"
        << "namespace {\nconst uint8_t bytes[" << module.size() << "] = {";
    for (size_t i = 0; i < module.size(); ++i) {
      if (i % 24 == 0) out << "\n    ";
      out << static_cast<int>(module[i]) << ",";
    }
    out << "\n};\n}  // namespace\n\n"
        << "extern const HscModule " << argv[3] << ";\n"
        << "const HscModule " << argv[3] << " = {bytes, " << module.size() << ", " << argv[4]
        << ", \"" << stem << "\"};\n";
  }
  return write_output_file(argv[2], out.str()) ? 0 : 1;
}
