// Compiles a screen source (.screen) into a C++ file holding one constant ScreenImage (25 rows)
// or PageImage (100 rows). The source keeps the glyphs as UTF-8 text and the colours as grids
// of digits beside them, so a change to the art reads in a diff. See tools/README.md.
//
//   screen_compiler SOURCE OUTPUT.cpp SYMBOL
//
// A bad source is refused with "file:line:column: message" and exit status 1.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tools/screen_source.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: screen_compiler SOURCE OUTPUT.cpp SYMBOL\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  ScreenSource screen;
  std::string error;
  if (!parse_screen_source(argv[1], text.str(), &screen, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string stem = argv[1];
  const size_t slash = stem.find_last_of('/');
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.resize(dot);

  std::ostringstream out;
  const char* type = screen.rows == 25 ? "ScreenImage" : "PageImage";
  out << "// Generated from " << stem << ".screen by screen_compiler; edit the source.\n"
      << "#include \"console/screen_image.h\"\n\n"
      << "extern const " << type << " " << argv[3] << ";\n"
      << "const " << type << " " << argv[3] << " = {{";
  for (size_t i = 0; i < screen.cells.size(); ++i) {
    if (i % 16 == 0) out << "\n    ";
    out << static_cast<int>(screen.cells[i]) << ",";
  }
  out << "\n}, \"" << stem << "\"};\n";
  std::ofstream file(argv[2], std::ios::binary);
  file << out.str();
  if (!file) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
