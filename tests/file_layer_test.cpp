// The file services on the host: what a created file holds, the mode it gets, how names in
// code page 437 reach the file system, which run-time error number each host fault gives,
// and the seam that makes the n-th operation fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/file.h"

namespace {

std::string read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

class FileLayer : public ::testing::Test {
 protected:
  void SetUp() override { file_faults_clear(); }
  void TearDown() override { file_faults_clear(); }
};

TEST_F(FileLayer, CreateWriteCloseSizeAppendReplace) {
  std::remove("layer.txt");
  HostFile f;
  ASSERT_EQ(host_file_create(&f, bytes("layer.txt"), 9), 0);
  ASSERT_EQ(host_file_write(&f, bytes("abc\r\n"), 5), 0);
  ASSERT_EQ(host_file_close(&f), 0);
  EXPECT_EQ(f.descriptor, -1);
  ASSERT_EQ(host_file_open_read(&f, bytes("layer.txt"), 9), 0);
  int32_t size = -1;
  ASSERT_EQ(host_file_size(&f, &size), 0);
  EXPECT_EQ(size, 5);
  ASSERT_EQ(host_file_close(&f), 0);
  ASSERT_EQ(host_file_open_append(&f, bytes("layer.txt"), 9), 0);
  ASSERT_EQ(host_file_write(&f, bytes("de"), 2), 0);
  ASSERT_EQ(host_file_close(&f), 0);
  EXPECT_EQ(read_all("layer.txt"), "abc\r\nde");
  // An existing file is emptied by the creation.
  ASSERT_EQ(host_file_create(&f, bytes("layer.txt"), 9), 0);
  ASSERT_EQ(host_file_close(&f), 0);
  EXPECT_EQ(read_all("layer.txt"), "");
  EXPECT_EQ(file_operations(), 11);
}

TEST_F(FileLayer, NewFilesGetTheUsualModeLessTheUmask) {
  const mode_t old = umask(022);
  std::remove("mode.txt");
  HostFile f;
  ASSERT_EQ(host_file_create(&f, bytes("mode.txt"), 8), 0);
  host_file_close(&f);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat("mode.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileLayer, NamesReachTheHostAsTheirGlyphs) {
  // 0x84 is "ä", 0x0A the glyph "◙", 0x7F "⌂": never a control character in a name.
  const uint8_t name[] = {0x84, 0x0A, 0x7F, '.', 'k'};
  char host[64];
  ASSERT_TRUE(host_file_name(name, 5, host, sizeof host));
  EXPECT_STREQ(host, "\xC3\xA4\xE2\x97\x99\xE2\x8C\x82.k");
  HostFile f;
  ASSERT_EQ(host_file_create(&f, name, 5), 0);
  host_file_close(&f);
  struct stat st;
  EXPECT_EQ(stat("\xC3\xA4\xE2\x97\x99\xE2\x8C\x82.k", &st), 0);
  char small[4];
  EXPECT_FALSE(host_file_name(name, 5, small, sizeof small));
}

TEST_F(FileLayer, HostErrorsBecomeRunTimeErrorNumbers) {
  const struct {
    int host_errno;
    int number;
  } cases[] = {{ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},
               {EPERM, 5},   {EISDIR, 5},  {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},
               {EROFS, 150}, {EIO, 160},   {EINVAL, 5},   {EBUSY, 5}};
  for (const auto& c : cases) EXPECT_EQ(dos_error_of(c.host_errno), c.number) << c.host_errno;
}

TEST_F(FileLayer, RealFaultsOfTheHost) {
  HostFile f;
  EXPECT_EQ(host_file_open_read(&f, bytes("no-such-file"), 12), 2);
  EXPECT_EQ(host_file_create(&f, bytes("no-such-dir/x"), 13), 2);
  ASSERT_EQ(mkdir("a-directory", 0755) == 0 || errno == EEXIST, true);
  EXPECT_EQ(host_file_create(&f, bytes("a-directory"), 11), 5);
  std::remove("plain");
  {
    std::ofstream("plain") << "x";
  }
  EXPECT_EQ(host_file_create(&f, bytes("plain/x"), 7), 3);
  // A full disk shows at the write, not later.
  ASSERT_EQ(host_file_create(&f, bytes("/dev/full"), 9), 0);
  EXPECT_EQ(host_file_write(&f, bytes("x\r\n"), 3), 101);
  host_file_close(&f);
  EXPECT_EQ(host_file_write(&f, bytes("x"), 1), 103);  // the file is not open
}

TEST_F(FileLayer, TheSeamFailsTheNthOperationOnly) {
  std::remove("seam.txt");
  file_fault_at(2, ENOSPC);
  file_fault_at(4, EIO);
  HostFile f;
  ASSERT_EQ(host_file_create(&f, bytes("seam.txt"), 8), 0);
  EXPECT_EQ(host_file_write(&f, bytes("a"), 1), 101);
  EXPECT_EQ(host_file_write(&f, bytes("b"), 1), 0);
  EXPECT_EQ(host_file_close(&f), 160);
  EXPECT_EQ(f.descriptor, -1);  // the descriptor is given back all the same
  EXPECT_EQ(read_all("seam.txt"), "b");
  EXPECT_EQ(file_operations(), 4);
  file_faults_clear();
  file_fault_at(1, EROFS);
  EXPECT_EQ(host_file_create(&f, bytes("seam.txt"), 8), 150);
  EXPECT_EQ(read_all("seam.txt"), "b");  // a failed creation touched nothing
}

}  // namespace
