// The tests' main: every test case runs in a scratch folder of its own (below the folder ctest
// starts it in), so cases that write files in the current directory can run side by side.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

class OwnFolderPerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit OwnFolderPerTest(std::string base) : base_(std::move(base)) {}

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name)
      if (c == '/') c = '_';
    const std::string folder = base_ + "/" + name;
    mkdir(folder.c_str(), 0777);
    if (chdir(folder.c_str()) != 0) perror(folder.c_str());
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (chdir(base_.c_str()) != 0) perror(base_.c_str());
  }

 private:
  std::string base_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr)
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnFolderPerTest(cwd));
  return RUN_ALL_TESTS();
}
