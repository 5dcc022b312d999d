// A saved application looked at as the manual pages say: a headless run of the built appform
// saves it, Debian's ansilove renders it, and the picture is 80 columns of ansilove's 8- or
// 9-pixel cells wide and one 16-pixel row high for each line of the text (33 lines with no
// board, 35 with a board's two lines), the record after the end-of-file byte not drawn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Picture {
  bool png = false;
  uint32_t width = 0, height = 0;
};

// Width and height from a PNG's header chunk.
Picture picture_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(24, '\0');
  in.read(bytes.data(), 24);
  Picture p;
  if (!in || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) return p;
  auto big_endian = [&](int at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  p.png = true;
  p.width = big_endian(16);
  p.height = big_endian(20);
  return p;
}

std::string enters(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "<Enter>";
  return keys;
}

TEST(SavedFileView, AnsiloveRendersTheApplicationEightyColumnsWideARowALine) {
  if (std::system("command -v ansilove >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ansilove is not installed (Debian's package ansilove, which make test installs)";
  // The menu's first item, the handle and the abbreviation; then on to the board question
  // (field 18) where one case answers y; F10 saves, a key ends the prompt, the menu's exit.
  const struct {
    const char* what;
    std::string answer;
    uint32_t rows;
  } cases[] = {{"no_board", "", 33}, {"a_board", "y", 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mkdir(c.what, 0755), 0);
    const std::string keys = "<Enter>Kwz Fan<Enter>kf" + enters(16) + c.answer + "<F10>x<Down><Down><Enter>";
    const std::string run = std::string("cd ") + c.what + " && " KWZ_BINARY_DIR "/appform --headless " +
                            "--clock 1996-03-05T10:00:00.00 --keys '" + keys + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::string file = std::string(c.what) + "/kf-apply.kwz";
    ASSERT_TRUE(std::ifstream(file).good()) << "no saved file";
    for (const int bits : {8, 9}) {
      SCOPED_TRACE(bits);
      const std::string png = std::string(c.what) + "/kf-" + std::to_string(bits) + ".png";
      const std::string render = "ansilove -q -b " + std::to_string(bits) + " -o " + png + " " + file + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(render.c_str()), 0) << render;
      const Picture p = picture_size(png);
      ASSERT_TRUE(p.png) << png << " is not a PNG";
      EXPECT_EQ(p.width, 80u * bits);
      EXPECT_EQ(p.height % 16, 0u);
      EXPECT_EQ(p.height / 16, c.rows);
    }
  }
}

}  // namespace
