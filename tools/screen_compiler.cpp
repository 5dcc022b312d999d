// Compiles a screen source (.screen) into a C++ file holding one constant ScreenImage (25 rows)
// or PageImage (100 rows). The source keeps the glyphs as UTF-8 text and the colours as grids
// of digits beside them, so a change to the art reads in a diff. See tools/README.md.
//
//   screen_compiler SOURCE OUTPUT.cpp SYMBOL
//
// A bad source is refused with "file:line:column: message" and exit status 1.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "tools/screen_source.h"
#include "tools/source_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: screen_compiler SOURCE OUTPUT.cpp SYMBOL\n");
    return 2;
  }
  std::string text;
  if (!read_source_file(argv[1], &text)) return 1;
  ScreenSource screen;
  std::string error;
  if (!parse_screen_source(argv[1], text, &screen, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string stem = source_stem(argv[1]);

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
  return write_output_file(argv[2], out.str()) ? 0 : 1;
}
