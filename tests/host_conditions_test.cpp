// Both programs as built, under the conditions a host can throw at them: SIGTERM, SIGHUP and
// SIGINT at random moments of a run in a terminal (seeded, so a failure can be run again), a
// terminal smaller than 80x25 and one resized in the middle of a run, no sound device, and
// neither a terminal nor a display. The program keeps running or ends cleanly, and the
// terminal is as usable afterwards as it was before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "appform/appform.h"
#include "tests/pty_child.h"

namespace {

std::string binary(const char* program) { return "'" + std::string(KWZ_BINARY_DIR) + "/" + program + "'"; }

// A folder of its own for each run (reqform writes its junk file wherever it runs), named
// after the case, since ctest runs the cases side by side.
std::string fresh_folder(const std::string& name) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string case_name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& ch : case_name)
    if (ch == '/') ch = '.';
  const std::string folder = std::string(here) + "/" + case_name + "." + name;
  EXPECT_EQ(std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str()), 0);
  return folder;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct EndingSignal {
  const char* program;
  int number;
  unsigned seed;
};

void PrintTo(const EndingSignal& c, std::ostream* os) { *os << c.program << ", signal " << c.number; }

class EndingSignals : public ::testing::TestWithParam<EndingSignal> {};

// Two moments a run: one in its first 400 ms (the terminal may not be taken yet), one later,
// in the fades, the title menu or the boot text, the form. appform is sent into its form
// once the menu is up, so that the later moments fall into the editor too.
TEST_P(EndingSignals, EndTheRunCleanlyWithTheTerminalGivenBack) {
  const EndingSignal& c = GetParam();
  std::mt19937 random(c.seed);
  const int moments_ms[2] = {std::uniform_int_distribution<int>(0, 400)(random),
                             std::uniform_int_distribution<int>(400, 6500)(random)};
  for (int moment_ms : moments_ms) {
    const std::string what = std::string(c.program) + ", signal " + std::to_string(c.number) + " at " +
                             std::to_string(moment_ms) + " ms (seed " + std::to_string(c.seed) + ")";
    SCOPED_TRACE(what);
    PtyChild child;
    ASSERT_TRUE(child.start(fresh_folder("run"), binary(c.program) + " --mute")) << "no pty";
    bool in_form = false;
    while (child.ms_since_start() < moment_ms) {
      if (!in_form && std::string(c.program) == "appform" && child.screen_text().find(".exit.") != std::string::npos) {
        child.type("\r");
        in_form = true;
      }
      sleep_ms(10);
    }
    const bool taken = child.output_has("\x1b[6n");  // the handlers are in place by then
    child.send_signal(c.number);
    int status = 0;
    ASSERT_TRUE(child.wait_exit(10000, &status)) << "still running after the signal";
    EXPECT_EQ(shell_status(status), 128 + c.number);
    if (taken) {
      EXPECT_TRUE(WIFEXITED(status)) << "killed by the signal while it held the terminal";
    }
    child.expect_terminal_given_back(what);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, EndingSignals,
                         ::testing::Values(EndingSignal{"appform", SIGTERM, 11}, EndingSignal{"appform", SIGHUP, 12},
                                           EndingSignal{"appform", SIGINT, 13}, EndingSignal{"reqform", SIGTERM, 21},
                                           EndingSignal{"reqform", SIGHUP, 22}, EndingSignal{"reqform", SIGINT, 23}),
                         [](const ::testing::TestParamInfo<EndingSignal>& info) {
                           return std::string(info.param.program) + "_" + std::to_string(info.param.number);
                         });

// Rows 1..25 of the terminal against a stored screen.
void expect_screen(PtyChild& child, const ScreenImage& image) {
  for (int row = 0; row < 25; ++row) EXPECT_EQ(trimmed(child.row_text(row)), terminal_row_of(image, row)) << "row " << row + 1;
}

// Leaves appform from its title menu and waits for the end.
void leave_from_menu(PtyChild& child, int* status) {
  child.type("\x1b[B\x1b[B\r");
  ASSERT_TRUE(child.wait_exit(15000, status)) << "appform did not end:\n" << child.screen_text();
}

TEST(TerminalSize, TooSmallAtStartThenResizedInTheMiddleOfTheRun) {
  PtyChild child;
  ASSERT_TRUE(child.start(fresh_folder("resized"), binary("appform") + " --mute", 60, 20)) << "no pty";
  ASSERT_TRUE(child.wait_for_text("Please make this terminal at least 80x25 (it is 60x20).", 5000))
      << child.screen_text();
  sleep_ms(1000);  // the program runs on meanwhile
  child.resize(80, 25);
  ASSERT_TRUE(child.wait_for_text(".exit.", 10000)) << "no menu after growing to 80x25:\n" << child.screen_text();
  EXPECT_EQ(child.screen_text().find("Please make"), std::string::npos);

  child.resize(79, 25);
  ASSERT_TRUE(child.wait_for_text("(it is 79x25)", 5000)) << child.screen_text();
  child.resize(80, 25);
  ASSERT_TRUE(child.wait_for_text(".exit.", 5000)) << "the menu is not drawn again:\n" << child.screen_text();
  int status = 0;
  leave_from_menu(child, &status);
  EXPECT_EQ(shell_status(status), 0);
  expect_screen(child, image_exit);
  child.expect_terminal_given_back("after the resizes");
}

TEST(TerminalSize, EndingWhileTooSmall) {
  PtyChild child;
  ASSERT_TRUE(child.start(fresh_folder("small"), binary("appform") + " --mute", 40, 10)) << "no pty";
  ASSERT_TRUE(child.wait_for_text("Please make this terminal at least 80x2", 5000)) << child.screen_text();
  sleep_ms(500);
  child.send_signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(child.wait_exit(10000, &status));
  EXPECT_EQ(shell_status(status), 128 + SIGTERM);
  child.expect_terminal_given_back("ended while too small");
}

// No sound device: the sound is given up silently, with nothing written to the terminal.
TEST(NoSoundDevice, TheRunGoesOnSilently) {
  const struct {
    const char* what;
    const char* environment;
  } cases[] = {{"a driver that does not exist", "SDL_AUDIODRIVER=no-such-driver"},
               {"ALSA without its card", "SDL_AUDIODRIVER=alsa AUDIODEV=hw:9,0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyChild child;
    ASSERT_TRUE(child.start(fresh_folder("silent"), "env " + std::string(c.environment) + " " + binary("appform")))
        << "no pty";
    ASSERT_TRUE(child.wait_for_text(".exit.", 15000)) << child.screen_text();
    int status = 0;
    leave_from_menu(child, &status);
    EXPECT_EQ(shell_status(status), 0);
    expect_screen(child, image_exit);
    const std::string out = child.output();
    for (const char* word : {"ALSA", "SDL", "audio", "error"}) EXPECT_EQ(out.find(word), std::string::npos) << word;
    child.expect_terminal_given_back(c.what);
  }
}

// Neither a terminal nor a display: refused with status 2 and a message, never a run without
// anything to show it on. Bounded by a timeout, so that a program that runs anyway fails.
TEST(NoTerminalNoDisplay, RefusedWithStatusTwo) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {{"", "needs a terminal (or --headless)"}, {"--window", ": "}};
  for (const char* program : {"appform", "reqform"})
    for (const auto& c : cases) {
      const std::string what = std::string(program) + " " + c.args;
      const std::string command = "cd '" + fresh_folder("nothing") + "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout -s KILL 20 " +
                                  binary(program) + " " + c.args + " </dev/null 2>&1";
      FILE* pipe = popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string out;
      char buf[1024];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
      const int status = pclose(pipe);
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << what << ": " << out;
      EXPECT_EQ(out.rfind(std::string(program) + ": ", 0), 0u) << what << ": " << out;
      EXPECT_NE(out.find(c.message), std::string::npos) << what << ": " << out;
    }
}

}  // namespace
