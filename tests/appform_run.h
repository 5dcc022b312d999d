// Whole headless runs of appform for the form, file and after-save tests: a key script, a
// clock, an idle limit longer than any fade, so that a run left waiting in the menu ends soon after, and the files it
// leaves in the current folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "appform/appform.h"
#include "console/kstring.h"
#include "launch/run.h"
#include "tests/headless_run.h"

// ctest runs the cases of one test program side by side in the program's scratch folder, and
// the runs write files of fixed names: each case works in a fresh folder of its own.
class OwnFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    outer_ = cwd;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = outer_ + "/" + info->test_suite_name() + "." + info->name();
    ASSERT_EQ(std::system(("rm -rf '" + folder_ + "' && mkdir '" + folder_ + "'").c_str()), 0);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(outer_.c_str()), 0); }

  std::string outer_;   // the test program's scratch folder
  std::string folder_;  // this case's own folder, the current one while it runs
};

inline const Program& appform_program() {
  static const Program program{"appform", appform_main, appform_reset};
  return program;
}

inline RunResult run_appform(const std::string& keys, const char* clock = "1996-03-05T10:00:00.00",
                             int64_t idle_limit_ms = 5000) {
  return run_headless(appform_program(), keys, clock, idle_limit_ms);
}
