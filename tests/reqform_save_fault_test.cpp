// A whole reqform run that saves a request, with every operation on the request file failed in
// turn through the file layer's seam (after the boot text's junk-file operations, which have
// their own test): the first creation falls back to "canttype.req" and the run goes on; any
// other failure stops at its own place with its run-time error, an older request file left
// exactly as it was with nothing beside it, the form still on screen and no file operation
// after it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "machine/file.h"
#include "machine/record.h"
#include "reqform_run.h"
#include "tests/folder_files.h"

namespace {

const char* const save_keys = "Mr X<F10><wait:3000>x";

int line_ends(const std::string& bytes) {
  int n = 0;
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++n;
  return n;
}

struct Fault {
  int host_errno;
  int number;
};
const Fault fault_kinds[] = {{ENOSPC, 101}, {EIO, 160}, {EROFS, 150}, {EACCES, 5}, {EDQUOT, 101}};

class RequestFileFaults : public ::testing::Test {
 protected:
  OwnFolder folder_;
  void SetUp() override { file_faults_clear(); }
  void TearDown() override { file_faults_clear(); }
};

TEST_F(RequestFileFaults, EveryOperationOfTheRequestFileFailsInTurn) {
  // The run without a fault: the junk file's operations, then the request file's creation,
  // its 36 lines and its close.
  ASSERT_EQ(run_headless(reqform_program(), save_keys).end, RunEnd::exit);
  const int junk_operations = 48 + 48 + 48;  // creations, writes, closes
  const int request_operations = 1 + 36 + 1;
  ASSERT_EQ(file_operations(), junk_operations + request_operations);
  const std::string whole_file = file_bytes("mrx.req");
  ASSERT_EQ(line_ends(whole_file), 36);

  // The first creation: the fallback name, silently, and the run ends as it would.
  std::remove("mrx.req");
  file_faults_clear();
  file_fault_at(junk_operations + 1, EACCES);
  testing::internal::CaptureStdout();
  RunResult result = run_headless(reqform_program(), save_keys);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_FALSE(file_exists("mrx.req"));
  EXPECT_EQ(file_bytes("canttype.req"), whole_file);
  std::remove("canttype.req");

  std::set<std::string> locations;
  for (int n = 2; n <= request_operations; ++n) {
    SCOPED_TRACE("request file operation " + std::to_string(n));
    write_file("mrx.req", "an older request");
    file_faults_clear();
    const Fault& kind = fault_kinds[n % 5];
    file_fault_at(junk_operations + n, kind.host_errno);
    testing::internal::CaptureStdout();
    result = run_headless(reqform_program(), save_keys);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result.end, RunEnd::runtime_error);
    EXPECT_EQ(result.exit_code, kind.number);
    char message[64];
    std::snprintf(message, sizeof message, "Runtime error %03d at %s.\n", kind.number, result.runtime_error_at);
    EXPECT_EQ(out, message);
    locations.insert(result.runtime_error_at);
    EXPECT_EQ(file_operations(), junk_operations + n);  // nothing after the failure
    // The older file as it was, also when only the close failed; nothing of the new one.
    EXPECT_EQ(file_bytes("mrx.req"), "an older request");
    EXPECT_EQ(hidden_names(), std::vector<std::string>{});
    EXPECT_FALSE(file_exists("canttype.req"));
    // No closing scroll and no closing screen: the form stays, the tune is silenced.
    EXPECT_STREQ(run_record.screens[run_record.screen_count() - 1].name, "request_form");
    EXPECT_STREQ(run_record.music[run_record.music_count() - 1].op, "kill");
    EXPECT_EQ(run_record.keys_left, 1);  // the closing prompt's key was never asked for
  }
  EXPECT_EQ(locations.size(), 37u);  // each line and the close stop at their own place
}

}  // namespace
