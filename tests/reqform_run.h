// Headless runs of reqform for its tests: the whole program, or the request form alone on its
// screen (so that the form screen is still there to look at when the form has been left),
// with a key script and a clock; and the bytes of what a run leaves in the current folder.
#pragma once
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/kstring.h"
#include "machine/cp437.h"
#include "machine/pc.h"
#include "launch/run.h"
#include "reqform/reqform.h"
#include "tests/headless_run.h"

// ctest runs the cases of one test program side by side in one folder, and every reqform run
// writes "kwz2.wad" there: each case works in a folder of its own while this lives.
class OwnFolder {
 public:
  OwnFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    EXPECT_NE(getcwd(before_, sizeof before_), nullptr);
    mkdir(name.c_str(), 0755);
    EXPECT_EQ(chdir(name.c_str()), 0) << name;
  }
  ~OwnFolder() { EXPECT_EQ(chdir(before_), 0); }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;

 private:
  char before_[PATH_MAX] = {};
};

inline const Program& reqform_program() {
  static const Program program{"reqform", reqform_main, reqform_reset};
  return program;
}

// The request form on its screen, as the main routine runs it, without the boot text and the
// ending.
inline void request_form_only() {
  console_init();
  console.break_check = false;
  show_screen(image_request_form);
  run_request_form();
}

inline const Program& request_form_program() {
  static const Program program{"reqform", request_form_only, reqform_reset};
  return program;
}


// Code page 437 bytes of a text written in UTF-8 (as the glyphs read on the screen).
inline std::string cp437(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t n = utf8_decode(utf8.data() + i, utf8.size() - i, &cp);
    EXPECT_NE(n, 0u) << "bad UTF-8 in " << utf8;
    if (n == 0) break;
    const int code = unicode_to_cp437(cp);
    EXPECT_GE(code, 0) << "no code page 437 glyph in " << utf8;
    out += static_cast<char>(code);
    i += n;
  }
  return out;
}

// Screen memory as a test reads it.
inline uint8_t glyph_at(int column, int row) { return pc.text_memory[((row - 1) * 80 + column - 1) * 2]; }
inline uint8_t attribute_at(int column, int row) {
  return pc.text_memory[((row - 1) * 80 + column - 1) * 2 + 1];
}
inline std::string screen_row(int row, int from = 1, int count = 80) {
  std::string s;
  for (int c = from; c < from + count; ++c) s += static_cast<char>(glyph_at(c, row));
  return s;
}
