// Whole headless runs of appform for the form, file and after-save tests: a key script, a
// clock, an idle limit longer than any fade, so that a run left waiting in the menu ends soon after, and the files it
// leaves in the current folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "appform/appform.h"
#include "console/kstring.h"
#include "platform/run.h"

inline const Program& appform_program() {
  static const Program program{"appform", appform_main, appform_reset};
  return program;
}

inline RunResult run_appform(const std::string& keys, const char* clock = "1996-03-05T10:00:00.00",
                             int64_t idle_limit_ms = 5000) {
  Options options;
  options.backend = BackendKind::headless;
  options.keys = keys;
  options.idle_limit_ms = idle_limit_ms;
  options.clock_given = true;
  EXPECT_TRUE(parse_clock(clock, &options.clock)) << clock;
  RunResult result;
  run_program(appform_program(), options, &result);
  return result;
}

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline std::string text_of(const KString& s) {
  return std::string(reinterpret_cast<const char*>(s.chars), s.length);
}
