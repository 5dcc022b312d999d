// appform's spine, run headless: the menu's moves and wrap, which bytes move it, and the
// whole way out through the exit item.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "appform/appform.h"
#include "console/console.h"
#include "machine/dumps.h"
#include "machine/pc.h"
#include "machine/record.h"
#include "launch/run.h"
#include "tests/headless_run.h"

namespace {

const Program appform{"appform", appform_main, appform_reset};

RunResult run_appform(const std::string& keys, int64_t idle_limit_ms = 5000) {
  return run_headless(appform, keys, "1996-03-05T10:00:00.00", idle_limit_ms);
}

uint8_t attr_at(int column, int row) { return pc.text_memory[((row - 1) * 80 + column - 1) * 2 + 1]; }

// Which menu row is highlighted (colour 11), checked over the whole 74-character text.
int highlighted_item() {
  int found = 0;
  for (int item = 1; item <= 3; ++item) {
    int light = 0, plain = 0;
    for (int c = 4; c <= 77; ++c) {
      if ((attr_at(c, 21 + item) & 0x0F) == 11) ++light;
      if ((attr_at(c, 21 + item) & 0x0F) == 3) ++plain;
    }
    if (light == 74) found = found ? -1 : item;
    else if (plain != 74) return -2;
  }
  return found;
}

TEST(AppformMenu, MovesWrapAndOnlyTheScanCodeBytesAct) {
  struct Case {
    const char* keys;
    int item;
  } cases[] = {
      {"", 1},          {"<Down>", 2},       {"<Down><Down>", 3}, {"<Down><Down><Down>", 1},
      {"<Up>", 3},      {"<Up><Up>", 2},     {"<Up><Up><Up>", 1}, {"P", 2},
      {"H", 3},         {"p", 1},            {"h", 1},            {"<Esc><Tab><Space>xQ", 1},
      {"<Left><Right><F1><Break>", 1},
  };
  for (const Case& c : cases) {
    const RunResult result = run_appform(c.keys);
    EXPECT_EQ(result.end, RunEnd::idle_limit) << c.keys;
    EXPECT_EQ(result.exit_code, 124) << c.keys;
    EXPECT_EQ(highlighted_item(), c.item) << c.keys;
  }
}

TEST(AppformMenu, ExitItemFadesToTheExitScreenAndEnds) {
  const RunResult result = run_appform("<Down><Down><Enter>");
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(0, std::memcmp(pc.text_memory, image_exit.cells, 4000));
  EXPECT_EQ(pc.cursor_column, 1);
  EXPECT_EQ(pc.cursor_row, 23);
  EXPECT_LE(pc.crtc.cursor_start, pc.crtc.cursor_end);
  EXPECT_EQ(console.text_attribute & 0x0F, 7);
  EXPECT_EQ(run_record.fades_out, 2);
  EXPECT_EQ(run_record.fades_in, 2);
  ASSERT_EQ(run_record.screen_count(), 2);
  EXPECT_EQ(std::string(run_record.screens[0].name).rfind("title_", 0), 0u);
  EXPECT_STREQ(run_record.screens[1].name, "exit");
  ASSERT_EQ(run_record.music_count(), 3);
  EXPECT_STREQ(run_record.music[0].op, "start");
  EXPECT_STREQ(run_record.music[1].op, "fade");
  EXPECT_STREQ(run_record.music[2].op, "stop");
  // The title stays a second while the music fades; the stop comes after the fade-in.
  EXPECT_GE(run_record.screens[1].ms - run_record.music[1].ms, 1000 + 63 * 14);
  EXPECT_GE(run_record.music[2].ms - run_record.screens[1].ms, 63 * 14);
  EXPECT_EQ(0, std::memcmp(pc.dac.entries, run_record.saved_palette, 768));
}

TEST(AppformMenu, TitleScreensAreChosenAtRandomFromTheClock) {
  bool seen[3] = {false, false, false};
  for (int minute = 0; minute < 40; ++minute) {
    char clock[32];
    std::snprintf(clock, sizeof clock, "1996-03-05T10:%02d:17.%02d", minute, minute * 2);
    run_headless(appform, "<Down><Down><Enter>", clock);
    const std::string name = run_record.screens[0].name;
    for (int n = 0; n < 3; ++n) seen[n] = seen[n] || name == "title_" + std::to_string(n);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// A long run, 300 trips from the menu to the info page and back, then the exit: the state dump
// lists all 602 screens shown, in order, each later than the one before.
TEST(AppformMenu, ALongRunKeepsEveryScreenShownInTheStateDump) {
  constexpr int trips = 300;
  std::string keys;
  for (int i = 0; i < trips; ++i) keys += "<Down><Enter><wait:3000><Enter>";
  const RunResult result = run_appform(keys + "<Down><Down><Enter>");
  ASSERT_EQ(result.end, RunEnd::exit);

  const std::string state = state_json(result);
  std::vector<std::pair<std::string, long>> shown;
  const std::regex entry("\\{\"name\": \"([a-z_0-9]+)\", \"ms\": ([0-9]+)\\}");
  const size_t list = state.find("\"screens_shown\": [");
  ASSERT_NE(list, std::string::npos);
  const std::string screens = state.substr(list, state.find(']', list) - list);
  for (std::sregex_iterator it(screens.begin(), screens.end(), entry), end; it != end; ++it)
    shown.emplace_back((*it)[1], std::stol((*it)[2]));
  ASSERT_EQ(shown.size(), 2u * trips + 2);
  ASSERT_EQ(run_record.screen_count(), 2 * trips + 2);
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("screen " + std::to_string(i));
    if (i == shown.size() - 1) EXPECT_EQ(shown[i].first, "exit");
    else if (i % 2 == 1) EXPECT_EQ(shown[i].first, "info_page");
    else EXPECT_EQ(shown[i].first.rfind("title_", 0), 0u) << shown[i].first;
    EXPECT_EQ(shown[i].first, run_record.screens[i].name);
    if (i > 0) {
      EXPECT_GT(shown[i].second, shown[i - 1].second);
    }
  }
}

}  // namespace
