// The tests' main: every test case runs in a scratch folder of its own (below the folder ctest
// starts it in), so cases that write files in the current directory can run side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnFolderPerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit OwnFolderPerTest(std::string base) : base_(std::move(base)) {}

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name)
      if (c == '/') c = '_';
    const std::string folder = base_ + "/" + name;
    // Fresh each time: nothing an earlier run left there can be mistaken for this run's work.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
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
