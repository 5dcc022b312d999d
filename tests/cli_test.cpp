// The command line as a user meets it: refusals with exit status 2 and a message that names
// the bad argument, --help and --version, and the headless dumps of a whole run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launch/options.h"

namespace {

struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

Outcome run(const std::string& args) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " KWZ_BINARY_DIR "/appform " +
                              args + " </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CommandLine, RefusalsNameWhatIsWrong) {
  struct Case {
    const char* args;
    const char* message_part;
  } cases[] = {
      {"--headless --keys '<Bogus>'", "<Bogus> at position 1"},
      {"--headless --terminal", "choose one of"},
      {"--keys x", "--keys needs --headless"},
      {"--headless --clock 1996-02-30T10:00:00.00", "--clock"},
      {"--headless --screen-out a.gif", ".bin, .txt, .ans or .png"},
      {"--headless --idle-limit soon", "--idle-limit"},
      {"--window --scale 9", "--scale: '9' is not a whole factor from 1 to 8"},
      {"--window --scale 0", "--scale: '0'"},
      {"--frobnicate", "unknown argument '--frobnicate'"},
      {"", "needs a terminal (or --headless)"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_NE(o.output.find(c.message_part), std::string::npos) << c.args << ": " << o.output;
  }
}

// The window's whole factor, in either form of a valued option; none asks for the largest.
TEST(CommandLine, ScaleTakesAWholeFactor) {
  struct Case {
    std::vector<const char*> args;
    int scale;
  } cases[] = {{{"appform", "--scale", "3"}, 3}, {{"appform", "--scale=8", "--aspect"}, 8}, {{"appform"}, 0}};
  for (Case& c : cases) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse_options(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data()), &options, &error))
        << error;
    EXPECT_EQ(options.scale, c.scale) << c.args.size() << " arguments";
  }
}

TEST(CommandLine, HelpAndVersion) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--headless"), std::string::npos);
  const Outcome version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.output.find("appform 1.2"), std::string::npos);
}

TEST(CommandLine, HeadlessRunWritesItsDumps) {
  const Outcome o = run("--headless --keys '<Down><Down><Enter>' --screen-out end.txt "
                        "--state-out end.json");
  ASSERT_EQ(o.status, 0) << o.output;
  const std::string state = slurp("end.json");
  EXPECT_NE(state.find("\"exit_code\": 0, \"end\": \"exit\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"cursor\": {\"col\": 1, \"row\": 23, \"visible\": true}"), std::string::npos)
      << state;
  EXPECT_NE(state.find("{\"name\": \"exit\""), std::string::npos) << state;
  const std::string text = slurp("end.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);

  const Outcome idle = run("--headless --keys '<Down>' --idle-limit 2000 --state-out idle.json");
  EXPECT_EQ(idle.status, 124);
  EXPECT_NE(idle.output.find("no key"), std::string::npos);
  EXPECT_NE(slurp("idle.json").find("\"end\": \"idle_limit\""), std::string::npos);
}

}  // namespace
