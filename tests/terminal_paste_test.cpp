// A paste into the built appform on a pty: the terminal delivers it in one burst, far faster
// than the PC's 15-key buffer is emptied, and every key of it must reach the form in order.
// The saved application file is compared with the one a headless run of the same keys (typed
// one at a time) saves, and with the field's value worked out here by hand.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/headless_run.h"
#include "tests/pty_child.h"

namespace {

const std::string f10 = "\x1b[21~";
const std::string down = "\x1b[B";

std::string binary() { return "'" + std::string(KWZ_BINARY_DIR) + "/appform'"; }

// A folder of its own for each run, named after the case, since ctest runs the cases side by
// side in one folder.
std::string fresh_folder(const std::string& name) {
  char here[4096];
  EXPECT_NE(getcwd(here, sizeof here), nullptr);
  const std::string folder = std::string(here) + "/" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
                             name;
  EXPECT_EQ(std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str()), 0);
  return folder;
}

// The keys as a key script: Enter between answers, '<' as <lt>.
std::string as_script(const std::string& typed) {
  std::string s;
  for (char c : typed) s += c == '\r' ? "<Enter>" : c == '<' ? "<lt>" : std::string(1, c);
  return s;
}

// The application files a run left in folder (their name comes from the abbreviation).
std::vector<std::string> application_files(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  for (dirent* e; (e = readdir(dir)) != nullptr;) {
    const std::string name = e->d_name;
    if (name.size() > 10 && name.compare(name.size() - 10, 10, "-apply.kwz") == 0)
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The one application file a run left in folder, and its name.
std::string saved_file(const std::string& folder, std::string* name) {
  const std::vector<std::string> names = application_files(folder);
  EXPECT_EQ(names.size(), 1u) << "application files in " << folder;
  *name = names.empty() ? "" : names[0];
  return names.empty() ? "" : file_bytes(folder + "/" + *name);
}

// The paste typed into appform's form in a terminal, saved with F10, the after-save prompt
// ended and the program left from its menu; the file it saved.
std::string paste_in_terminal(const std::string& paste, std::string* name) {
  const std::string folder = fresh_folder("terminal");
  PtyChild child;
  EXPECT_TRUE(child.start(folder, binary() + " --mute")) << "no pty";
  EXPECT_TRUE(child.wait_for_text(".exit.", 15000)) << "no title menu:\n" << child.screen_text();
  child.type("\r");
  std::vector<std::string> spinning;
  for (const char* turn : {"|", "/", "-", "\\"})
    spinning.push_back(std::string("your.handle$ .:") + turn);
  EXPECT_TRUE(child.wait_for_any_text(spinning, 15000)) << "no form:\n" << child.screen_text();
  child.type(paste);  // one write: the pty hands it over as fast as the program reads
  child.type(f10);
  // The file is in place once the after-save prompt runs; x ends the prompt, the menu follows.
  EXPECT_TRUE(child.wait_until([&] { return !application_files(folder).empty(); }, 60000))
      << "nothing saved:\n"
      << child.screen_text();
  child.type("x");
  EXPECT_TRUE(child.wait_for_text(".exit.", 20000)) << "no menu after the save:\n"
                                                    << child.screen_text();
  child.type(down + down + "\r");
  int status = 0;
  EXPECT_TRUE(child.wait_exit(20000, &status)) << "appform did not end:\n" << child.screen_text();
  EXPECT_EQ(shell_status(status), 0);
  return saved_file(folder, name);
}

// The same keys in a headless run, one at a time as the program asks.
std::string paste_headless(const std::string& paste, std::string* name) {
  const std::string folder = fresh_folder("headless");
  write_file(folder + "/keys", "<Enter>" + as_script(paste) + "<F10>x<Down><Down><Enter>");
  const std::string command =
      "cd '" + folder + "' && " + binary() + " --headless --keys-file keys >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return saved_file(folder, name);
}

TEST(TerminalPaste, AnAnswerOfFortyOddCharactersArrivesWhole) {
  // The handle takes 21 characters, each one after that replacing the last; the abbreviation
  // names the file, and stands 48 keys into the paste.
  const std::string paste =
      "The Quick Brown Fox, 0123456789 (forty+ chars) END\rKF\rReal Name Of Applicant\r";
  std::string name, expected_name;
  const std::string saved = paste_in_terminal(paste, &name);
  const std::string expected = paste_headless(paste, &expected_name);
  EXPECT_EQ(name, "kf-apply.kwz");
  EXPECT_EQ(expected_name, name);
  EXPECT_NE(saved.find(".handle.:\x1b[36mthe.quick.brown.fox,d\x1b[0m:."), std::string::npos)
      << saved;
  EXPECT_EQ(saved, expected);
}

TEST(TerminalPaste, APasteOfSomeKilobytesArrivesWholeAndInOrder) {
  // Answer after answer, round the form's 23 fields several times; what each field keeps of
  // the last round is in the file.
  std::string paste;
  for (int line = 0; paste.size() < 4200; ++line) {
    paste += "answer " + std::to_string(line) + " of a long paste";
    if (line % 5 == 0) paste += ", with more words on it than any field takes";
    paste += "\r";
  }
  std::string name, expected_name;
  const std::string saved = paste_in_terminal(paste, &name);
  const std::string expected = paste_headless(paste, &expected_name);
  EXPECT_GT(paste.size(), 4096u);
  EXPECT_NE(name, "XX-apply.kwz") << "the abbreviation was lost";
  EXPECT_EQ(name, expected_name);
  EXPECT_EQ(saved, expected);
}

// A paste during reqform's boot text: the program flushes the keyboard before its form, and
// the keys the terminal keeps for the PC's buffer were typed before that flush too. Only the
// handle typed once the form is up names the request file.
TEST(TerminalPaste, KeysTypedBeforeAFlushGoWithIt) {
  const std::string folder = fresh_folder("boot");
  PtyChild child;
  ASSERT_TRUE(child.start(folder, "'" + std::string(KWZ_BINARY_DIR) + "/reqform' --mute")) << "no pty";
  ASSERT_TRUE(child.wait_for_text("Tessellate", 15000)) << "no boot text:\n" << child.screen_text();
  child.type(std::string(60, 'q'));
  std::vector<std::string> spinning;
  for (const char* turn : {"|", "/", "-", "\\"}) spinning.push_back(std::string(".:") + turn);
  ASSERT_TRUE(child.wait_for_text("requestform", 30000)) << "no form:\n" << child.screen_text();
  ASSERT_TRUE(child.wait_for_any_text(spinning, 15000)) << "no field:\n" << child.screen_text();
  child.type("Mr X" + f10);
  EXPECT_TRUE(child.wait_until([&] { return !file_bytes(folder + "/mrx.req").empty(); }, 30000))
      << "no mrx.req:\n"
      << child.screen_text();
}

}  // namespace
