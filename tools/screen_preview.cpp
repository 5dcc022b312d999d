// Renders a screen source (.screen) to a PNG picture in the VGA's default palette, the way the
// screen looks once it has faded in, so that art can be looked at without running a program.
//
//   screen_preview SOURCE.screen OUT.png
#include <cstdio>
#include <string>

#include "machine/pc.h"
#include "machine/png_writer.h"
#include "tools/screen_source.h"
#include "tools/source_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_preview SOURCE.screen OUT.png\n");
    return 2;
  }
  std::string text;
  if (!read_source_file(argv[1], &text)) return 1;
  ScreenSource screen;
  std::string error;
  if (!parse_screen_source(argv[1], text, &screen, &error) ||
      !write_text_png(argv[2], screen.cells.data(), screen.rows, vga_default_palette, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
