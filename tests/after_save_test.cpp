// After a save: the after-save screen chosen from the clock, the key prompt drawn over it, the
// key that ends the prompt thrown away before the menu, and the whole road of a saved
// application as the state dump of the program lists it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "appform_run.h"
#include "machine/pc.h"
#include "machine/record.h"

namespace {

const ScreenImage* after_save_image(const std::string& name) {
  if (name == "after_save_0") return &image_after_save_0;
  if (name == "after_save_1") return &image_after_save_1;
  if (name == "after_save_2") return &image_after_save_2;
  return nullptr;
}

using AfterSave = OwnFolderTest;

TEST_F(AfterSave, AllThreeScreensAppearOverManySaves) {
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 30; ++i) {
    char clock[32];
    std::snprintf(clock, sizeof clock, "1996-03-05T10:%02d:%02d.%02d", i, (i * 7) % 60, (i * 13) % 100);
    run_appform("<Enter><F10>x", clock);
    ASSERT_GE(run_record.screen_count(), 3);
    const std::string name = run_record.screens[2].name;
    ASSERT_NE(after_save_image(name), nullptr) << name;
    ++seen[name.back() - '0'];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

TEST_F(AfterSave, ThePromptRunsOverTheChosenScreenUntilAKeyComes) {
  // No key after the save: the run ends in the prompt, on the after-save screen.
  const RunResult result = run_appform("<Enter><F10>");
  EXPECT_EQ(result.end, RunEnd::idle_limit);
  ASSERT_EQ(run_record.screen_count(), 3);
  const ScreenImage* image = after_save_image(run_record.screens[2].name);
  ASSERT_NE(image, nullptr);
  std::string prompt;
  for (int i = 0; i < 4000; i += 2) {
    const int column = i / 2 % 80 + 1, row = i / 160 + 1;
    if (row == 24 && column >= 69 && column <= 79) {
      prompt += static_cast<char>(pc.text_memory[i]);
      continue;
    }
    ASSERT_EQ(pc.text_memory[i], image->cells[i]) << "column " << column << ", row " << row;
    ASSERT_EQ(pc.text_memory[i + 1], image->cells[i + 1]) << "column " << column << ", row " << row;
  }
  // One of the prompt's frames: the text with at most one letter swapped for its glyph.
  int differences = 0;
  for (size_t i = 0; i < prompt.size(); ++i) differences += prompt[i] != "Crash a key"[i];
  EXPECT_LE(differences, 1) << prompt;
  EXPECT_EQ(prompt.size(), 11u);
}

TEST_F(AfterSave, TheKeyThatEndsThePromptNeverReachesTheMenu) {
  for (const char* key : {"<Enter>", "<Up>", "<Down>", "H", "P"}) {
    const RunResult result = run_appform(std::string("<Enter><F10>") + key);
    EXPECT_EQ(result.end, RunEnd::idle_limit) << key;
    EXPECT_EQ(result.exit_code, 124) << key;
    ASSERT_EQ(run_record.screen_count(), 4) << key;  // title, form, after-save, title: no more
    EXPECT_EQ(std::string(run_record.screens[3].name).rfind("title_", 0), 0u) << key;
    EXPECT_EQ(menu_item, 1) << key;
    for (int c = 4; c <= 77; ++c)
      ASSERT_EQ(pc.text_memory[((22 - 1) * 80 + c - 1) * 2 + 1] & 0x0F, 11) << key << ", column " << c;
    EXPECT_EQ(run_record.keys_left, 0) << key;
  }
}

TEST_F(AfterSave, AKeyTypedDuringTheFadeInEndsThePromptAfterItsFirstFrame) {
  // Where the after-save screen comes in this run, then a key typed ahead while it fades in.
  run_appform("<Enter><F10>x");
  ASSERT_GE(run_record.screen_count(), 4);
  const int64_t shown_ms = run_record.screens[2].ms;
  const RunResult result = run_appform("<Enter><F10><at:" + std::to_string(shown_ms + 300) + ">q");
  EXPECT_EQ(result.end, RunEnd::idle_limit);
  ASSERT_EQ(run_record.screen_count(), 4);
  EXPECT_EQ(run_record.screens[2].ms, shown_ms);
  // Fade in, one frame of the prompt (100 ms), fade out: 126 retraces of 14.27 ms (1798 ms),
  // give or take the wait for the first retrace; a second prompt frame would add 100 ms.
  const int64_t between_ms = run_record.screens[3].ms - run_record.screens[2].ms;
  EXPECT_GE(between_ms, 1798 + 100);
  EXPECT_LE(between_ms, 1798 + 100 + 30);
  EXPECT_EQ(menu_item, 1);
}

TEST_F(AfterSave, ASavedApplicationLeadsBackToAFreshTitleScreen) {
  const std::string folder = folder_;
  const std::string command = "cd '" + folder + "' && " + KWZ_BINARY_DIR +
                              "/appform --headless --clock 1996-03-05T10:00:00.00 --keys "
                              "'<Enter><F10>x<Down><Down><Enter>' --state-out state.json";
  const int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(file_exists(folder + "/XX-apply.kwz"));
  const std::string state = file_bytes(folder + "/state.json");
  // The screens in the order shown.
  const size_t list = state.find("\"screens_shown\"");
  ASSERT_NE(list, std::string::npos) << state;
  std::string names;
  for (size_t at = state.find("\"name\": \"", list); at != std::string::npos && at < state.find(']', list);
       at = state.find("\"name\": \"", at + 1)) {
    const size_t from = at + 9;
    std::string name = state.substr(from, state.find('"', from) - from);
    if (name.rfind("title_", 0) == 0) name = "title";
    if (name.rfind("after_save_", 0) == 0) name = "after_save";
    names += name + " ";
  }
  EXPECT_EQ(names, "title form after_save title exit ");
}

}  // namespace
