// Long random key streams through the field editor and through the whole application form,
// headless: every byte 1..255, every extended scan code, Ctrl+Break, in any order. After every
// edit the value holds no more than its width and none of the bytes that the editor keeps
// out, the screen has changed only inside the field's frame and in the cells that echoing a
// stored line feed reaches, and every F10 and Esc leads out of the form. Saved files stay in
// the current folder under their own name or the fallback.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "appform/application_form.h"
#include "appform/appform.h"
#include "appform_run.h"
#include "console/console.h"
#include "form_invariants.h"
#include "forms/field_editor.h"
#include "machine_fixture.h"
#include "machine/file.h"
#include "machine/record.h"

namespace {

// A random key stream in the key script's grammar, and how many of its keys end an edit.
struct KeyStream {
  std::string script;
  int exits = 0;
  int saves_and_aborts = 0;
};

KeyStream random_stream(uint32_t seed, int keys) {
  std::mt19937 rng(seed);
  KeyStream s;
  char key[16];
  for (int i = 0; i < keys; ++i) {
    const int kind = static_cast<int>(rng() % 100);
    if (kind < 55) {  // any character code
      const int c = static_cast<int>(rng() % 255) + 1;
      std::snprintf(key, sizeof key, "<x:%02X>", c);
      s.exits += c == 13 || c == 9 || c == 27;
      s.saves_and_aborts += c == 27;
    } else if (kind < 70) {  // any extended key
      const int code = static_cast<int>(rng() % 255) + 1;
      std::snprintf(key, sizeof key, "<scan:%02X>", code);
      s.exits += code == 15 || code == 72 || code == 68 || code == 80;
      s.saves_and_aborts += code == 68;
    } else if (kind < 85) {
      std::snprintf(key, sizeof key, "<BS>");
    } else if (kind < 87) {
      std::snprintf(key, sizeof key, "<Break>");
    } else {  // the keys a user presses most: letters and the arrows
      static const char* const common[] = {"a",       "Z",     "0",       ".",     "<Space>", "<Up>",
                                           "<Down>",  "<Enter>", "<Tab>", "<S-Tab>", "<F10>",  "<Esc>"};
      const int k = static_cast<int>(rng() % 12);
      std::snprintf(key, sizeof key, "%s", common[k]);
      s.exits += k >= 5;
      s.saves_and_aborts += k >= 10;
    }
    s.script += key;
  }
  s.script += "<Enter>";
  ++s.exits;
  return s;
}

bool forbidden(uint8_t ch) { return forbidden_in_value(ch); }

using FormFuzz = MachineTest;

TEST_F(FormFuzz, RandomKeysThroughTheEditorKeepValuesAndScreenInBounds) {
  int edits = 0, screen_checks = 0;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const KeyStream stream = random_stream(seed, 20000);
    boot(stream.script);
    console_init();
    console.break_check = false;
    show_screen(image_form);
    std::mt19937 pick(seed * 7919);
    KString values[form_field_count];
    for (int e = 0; e < stream.exits; ++e) {
      const int index = static_cast<int>(pick() % form_field_count);
      const FormField& f = form_fields[index];
      uint8_t before[4000];
      std::memcpy(before, pc.text_memory, 4000);
      KString result;
      try {
        result = edit_field(f.column, f.row, f.width, values[index]);
      } catch (...) {
        FAIL() << "seed " << seed << ": the editor did not end on exit key " << e + 1;
      }
      ++edits;
      KString value = result;
      const KString tail = kstr_right(result, exit_tail_length);
      if (kstr_equals(tail, exit_tail_save) || kstr_equals(tail, exit_tail_back) ||
          kstr_equals(tail, exit_tail_abort))
        kstr_drop_last(value, exit_tail_length);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", edit " + std::to_string(e + 1));
      ASSERT_LE(value.length, f.width);
      for (int i = 0; i < value.length; ++i) ASSERT_FALSE(forbidden(value.chars[i])) << int(value.chars[i]);
      ASSERT_EQ(console.text_attribute & 0x0F, 7);

      std::set<int> allowed;
      frame_cells(f.column, f.row, f.width, &allowed);
      const bool in_rows = echo_cells(values[index], f.column + 2, f.row, &allowed) &&
                           echo_cells(value, f.column + 2, f.row, &allowed);
      if (in_rows) {  // an echo that scrolls moves every row: nothing to compare cell by cell
        ++screen_checks;
        for (int cell = 0; cell < 2000; ++cell) {
          if (allowed.count(cell)) continue;
          ASSERT_TRUE(before[cell * 2] == pc.text_memory[cell * 2] &&
                      before[cell * 2 + 1] == pc.text_memory[cell * 2 + 1])
              << "column " << cell % 80 + 1 << ", row " << cell / 80 + 1;
        }
      }
      values[index] = value;
    }
    EXPECT_EQ(pc.keyboard_count, 0);
  }
  EXPECT_GT(edits, 1000);
  EXPECT_GT(screen_checks, edits * 9 / 10);
}

// The whole form in a loop, with the checks made after each run of the form.
struct FormRuns {
  int ended = 0;
  int saved = 0;
  int last_aborted = 0;
  std::vector<std::string> faults;
};
FormRuns form_runs;

void fault(const std::string& what) {
  if (form_runs.faults.size() < 20) form_runs.faults.push_back("form run " + std::to_string(form_runs.ended) + ": " + what);
}

void check_answers() {
  const bool saved = save_requested;
  if (save_requested == abort_requested) fault("not exactly one of save and abort");
  int tails = 0;
  for (const FormField& f : form_fields) {
    KString a = application_answers.*f.answer;
    if (f.answer == &ApplicationAnswers::sex) {
      if (!kstr_equals(a, "male") && !kstr_equals(a, "female?!")) fault("sex not a word");
      continue;
    }
    if (f.answer == &ApplicationAnswers::has_board) {
      if (!kstr_equals(a, "yep") && !kstr_equals(a, "nopez")) fault("board question not a word");
      continue;
    }
    if (kstr_equals(kstr_right(a, 3), exit_tail_abort)) {
      ++tails;
      kstr_drop_last(a, 3);
    }
    if (a.length > f.width) fault("an answer longer than its field");
    for (int i = 0; i < a.length; ++i)
      if (forbidden(a.chars[i])) fault("a forbidden byte in an answer");
  }
  if (saved && tails != 0) fault("a tail left after a save");
  if (!saved && tails > 1) fault("more than one abort tail");
  if (saved) {
    char name[1024];
    host_file_name(application_file_name.chars, application_file_name.length, name, sizeof name);
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) fault(std::string("no file ") + name);
    KString own = application_answers.abbreviation;
    kstr_append(own, "-apply.kwz");
    if (!kstr_equals(application_file_name, own) && !kstr_equals(application_file_name, "xx-apply.kwz"))
      fault("a file name that is neither the own nor the fallback");
    if (kstr_contains(application_file_name, '/')) fault("a file name with a directory");
  }
}

void form_loop() {
  console_init();
  console.break_check = false;
  hide_cursor();
  for (;;) {
    show_screen(image_form);
    run_application_form();
    ++form_runs.ended;
    form_runs.saved += save_requested;
    form_runs.last_aborted = abort_requested;
    check_answers();
  }
}

void reset_for_form_loop() {
  appform_reset();
  form_runs = FormRuns{};
}

std::vector<std::string> folder_entries(const char* path) {
  std::vector<std::string> names;
  DIR* d = opendir(path);
  if (d == nullptr) return names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  return names;
}

using FormFuzzRuns = OwnFolderTest;

TEST_F(FormFuzzRuns, RandomKeysThroughTheWholeFormAlwaysLeadOut) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string folder = std::string(cwd) + "/fuzz-files";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::vector<std::string> around = folder_entries(cwd);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  file_faults_clear();

  const Program program{"appform", form_loop, reset_for_form_loop};
  int files_saved = 0;
  for (uint32_t seed = 11; seed <= 12; ++seed) {
    // Saves and aborts come often in a random stream; a last key and Esc make sure the
    // stream ends by leaving a form.
    const KeyStream stream = random_stream(seed, 20000);
    const RunResult result = run_headless(program, stream.script + "A<Esc>");
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(result.end, RunEnd::idle_limit);
    EXPECT_EQ(run_record.keys_left, 0);
    for (const std::string& f : form_runs.faults) ADD_FAILURE() << f;
    EXPECT_GE(form_runs.ended, stream.saves_and_aborts / 2);
    EXPECT_EQ(form_runs.last_aborted, 1);
    files_saved += form_runs.saved;
  }
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_GT(files_saved, 0);
  for (const std::string& name : folder_entries(folder.c_str())) {
    struct stat st;
    ASSERT_EQ(lstat((folder + "/" + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_TRUE(name.size() > 10 && name.compare(name.size() - 10, 10, "-apply.kwz") == 0) << name;
  }
  EXPECT_EQ(folder_entries(cwd), around);  // nothing written beside the folder
}

}  // namespace
