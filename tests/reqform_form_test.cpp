// The request form run headless on its screen: the transitions under the two conditions, the
// ways through the fields and back, the type list and the check boxes with their edge cases and
// their markers, a form filled in completely, and long random key streams.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "forms/field_editor.h"
#include "machine/file.h"
#include "machine/record.h"
#include "reqform_run.h"

namespace {

// Four Enters lead from the handle past the board's name, its number and the phone number to the
// type list, a fifth to the check boxes and a sixth to the artist. Used unchanged, to_artist
// leaves the list on its first row and every box unticked, so the writer's and the coder's fields
// are both skipped after it.
const std::string to_list = "<Enter><Enter><Enter><Enter>";
const std::string to_boxes = to_list + "<Enter>";
const std::string to_artist = to_boxes + "<Enter>";
// What Esc leaves at the end of the answer being edited. An aborted form keeps it in that answer,
// while opening the field again or saving takes it off, so expectations add it only to the field
// in which Esc ended the form.
const std::string abort_tail = "\x1b[a";

// The texts stored for rows 1 to 4 of the type list, so row n is index n - 1. Row 5 has no entry
// because its text is whatever the user types.
const char* const type_texts[4] = {"a LoGiNSCReeN PLeaZZzz", "aN aDVeRTiZeMeNT", "a C00L aNZi-iNTRo!",
                                   "WeLL, a NiCe LooKiNG MeNu"};

void remove_request_files() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // The length is tested first because size() - 4 would wrap round on a shorter name such as "."
    // and compare would then throw.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".req") == 0) names.push_back(name);
  }
  closedir(dir);
  // The names are collected first and removed only after the directory is closed, so the listing
  // does not change while it is being read.
  for (const std::string& name : names) std::remove(name.c_str());
}

// Old request files go first, so a file found after the run was written by that run. A script that
// leaves the form open ends with RunEnd::idle_limit once its keys are used up, and such callers
// pass a shorter limit than the default.
RunResult run_form(const std::string& keys, int64_t idle_limit_ms = 5000) {
  remove_request_files();
  return run_headless(request_form_program(), keys, "1996-03-05T10:00:00.00", idle_limit_ms);
}

// The four boxes in screen order as one comparable string. While the form runs an unticked box
// holds a blank and a ticked one "!", so the third alone gives " | |!| "; a save turns these into
// "nopez" and "yep".
std::string boxes_text() {
  return text_of(request_answers.logo) + "|" + text_of(request_answers.drawing) + "|" +
         text_of(request_answers.lit) + "|" + text_of(request_answers.ascii);
}

// The transitions as the form's table has them, for (lit ticked, intro chosen) = (no, no),
// (no, yes), (yes, no), (yes, yes).
TEST(RequestTransitions, EveryFieldStateUnderTheFourConditions) {
  // Both arrays are indexed by the condition number c: 0 is neither, 1 the intro only, 2
  // literature only, 3 both.
  struct Row {
    int state;
    int next[4];
    int back[4];
  };
  // States 7 to 10 are the artist, writer, coder and length, the only ones here whose neighbours
  // depend on the conditions. From 7 the next is 10 with neither, 9 with the intro, and 8 whenever
  // literature is ticked; back from 10 goes to 9 if the intro is chosen, else to 8 or 7. States 5
  // and 6, the list and the boxes, have no row.
  std::vector<Row> rows = {
      {1, {2, 2, 2, 2}, {22, 22, 22, 22}},  {2, {3, 3, 3, 3}, {1, 1, 1, 1}},
      {3, {4, 4, 4, 4}, {2, 2, 2, 2}},      {4, {5, 5, 5, 5}, {3, 3, 3, 3}},
      {7, {10, 9, 8, 8}, {6, 6, 6, 6}},     {8, {10, 9, 10, 9}, {7, 7, 7, 7}},
      {9, {10, 10, 10, 10}, {7, 7, 8, 8}},  {10, {11, 11, 11, 11}, {7, 9, 8, 9}},
      {22, {1, 1, 1, 1}, {21, 21, 21, 21}},
  };
  // The comments run straight on under every condition, so their rows are generated: 11 leads to
  // 12 and back to 10, 21 to 22 and back to 20. State 22 is listed by hand because its next wraps
  // to 1.
  for (int state = 11; state <= 21; ++state) {
    const int n = state + 1, b = state - 1;
    rows.push_back({state, {n, n, n, n}, {b, b, b, b}});
  }
  for (const Row& row : rows) {
    for (int c = 0; c < 4; ++c) {
      // c is read as two bits, literature the high one and the intro the low one, which matches
      // the column order of the table: c = 2 is literature without the intro.
      const bool lit = c >= 2, intro = c % 2 == 1;
      SCOPED_TRACE("state " + std::to_string(row.state) + ", lit " + std::to_string(lit) + ", intro " +
                   std::to_string(intro));
      // The second argument is the direction, false for next and true for back.
      const int next = request_transition(static_cast<int16_t>(row.state), false, lit, intro);
      const int back = request_transition(static_cast<int16_t>(row.state), true, lit, intro);
      EXPECT_EQ(next, row.next[c]);
      EXPECT_EQ(back, row.back[c]);
      // The writer's field only with literature ticked, the coder's only for the intro.
      for (int to : {next, back}) {
        // Written as an implication: any other target passes, and reaching 8 needs literature.
        // This holds for both directions, whatever the table says.
        EXPECT_TRUE(to != 8 || lit);
        EXPECT_TRUE(to != 9 || intro);
      }
    }
  }
}

// The pointer refers to an answer in the global request_answers, so one table built before the
// runs reads the values each run leaves behind.
struct Expected {
  KString* answer;
  std::string text;
};

// Ways through the fields: which field each typed letter landed in.
TEST(RequestForm, WaysThroughTheFieldsAndBack) {
  OwnFolder folder;
  RequestAnswers& a = request_answers;
  // Each typed letter is a trace of where the form stood. In the case with both conditions, a, w,
  // c and 9 go into artist, writer, coder and length; then Up, d, Up, x, Up, y walk back and
  // append, giving "cd", "wx" and "ay". Letters are stored in lower case, so "Ab" is expected as
  // "ab".
  const struct {
    const char* what;
    std::string keys;
    std::vector<Expected> expected;
  } cases[] = {
      {"up from the handle wraps to the twelfth comment", "<Up>z<Esc>",
       {{&a.comments[11], "z" + abort_tail}, {&a.handle, ""}}},
      {"next from the twelfth comment wraps to the handle", "<Up>z<Enter>h<Esc>",
       {{&a.comments[11], "z"}, {&a.handle, "h" + abort_tail}}},
      {"tails of save and back removed, next kept as typed", "Ab<Enter>Cd<Up>e<Esc>",
       {{&a.handle, "abe" + abort_tail}, {&a.board_name, "cd"}}},
      {"neither condition: artist, length and back", to_artist + "a<Enter>5<Up>b<Esc>",
       {{&a.artist, "ab" + abort_tail}, {&a.anzi_length, "5"}, {&a.writer, ""}, {&a.coder, ""}}},
      {"both: artist, writer, coder, length and back in reverse",
       to_list + "<Down><Down><Enter><Down><Down><Space><Enter>a<Enter>w<Enter>c<Enter>9<Up>d<Up>x<Up>y<Esc>",
       {{&a.artist, "ay" + abort_tail}, {&a.writer, "wx"}, {&a.coder, "cd"}, {&a.anzi_length, "9"}}},
      {"literature only: back from the length to the writer",
       to_list + "<Enter><Down><Down><Space><Enter>a<Enter>w<Enter>9<Up>x<Esc>",
       {{&a.writer, "wx" + abort_tail}, {&a.anzi_length, "9"}, {&a.coder, ""}}},
      {"intro only: back from the length to the coder, then to the artist",
       to_list + "<Down><Down><Enter><Enter>a<Enter>c<Enter>9<Up>d<Up>y<Esc>",
       {{&a.artist, "ay" + abort_tail}, {&a.coder, "cd"}, {&a.anzi_length, "9"}, {&a.writer, ""}}},
      {"shift-tab on the list goes back to the voice number", to_list + "<S-Tab>p<Esc>",
       {{&a.phone_number, "p" + abort_tail}}},
      {"control code 0x0F on the list acts as shift-tab", to_list + "<C-o>p<Esc>",
       {{&a.phone_number, "p" + abort_tail}}},
      {"shift-tab on the boxes goes back to the list", to_boxes + "<S-Tab><Down><Enter><Esc>",
       {{&a.anzi_sort, type_texts[1]}}},
      {"a writer typed, the box unticked again: the writer is skipped but kept",
       to_boxes + "<Down><Down><Space><Enter>a<Enter>w<Up><Up><Space><Enter><Enter>5<Up>q<Esc>",
       {{&a.writer, "w"}, {&a.artist, "aq" + abort_tail}, {&a.anzi_length, "5"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = run_form(c.keys);
    EXPECT_EQ(result.end, RunEnd::exit);
    EXPECT_TRUE(navigation.abort_requested);
    EXPECT_FALSE(navigation.save_requested);
    // Together with the exit above, no key left over means that the form ended on the script's
    // last key, neither earlier nor still waiting for more.
    EXPECT_EQ(run_record.keys_left, 0);
    for (const Expected& e : c.expected) EXPECT_EQ(text_of(*e.answer), e.text);
  }
}

// The type list's and the boxes' edge cases, each after getting to the list with four Enters.
TEST(RequestForm, TypeListAndBoxesEdgeCases) {
  OwnFolder folder;
  // Row 5 behaves differently by the way it is entered. Going down, F10 or Esc in the free text
  // ends the form at once; going up, the same keys are only remembered and the page waits for
  // another key before it ends. The scripts that save carry a final x for the prompt after the
  // closing scroll.
  const struct {
    const char* what;
    std::string keys;  // after the four Enters
    // The marked row of the list, 1 to 5, and below it the marked box, 1 to 4, as they stand when
    // the form is left; both outlive their pages.
    int list_choice;
    int box_cursor;
    // The two requests are separate and can both be set: F10 in the free text entered going up,
    // followed by Esc on the page, leaves both true, and the form is then saved.
    bool save, abort;
    std::string anzi_sort, other_sort, boxes;
  } cases[] = {
      {"down on row 5 wraps to row 1 and opens nothing", "<Down><Down><Down><Down>q<Enter><Down>z<Enter><Esc>",
       1, 1, false, true, type_texts[0], "q", " | | | "},
      {"up on row 1 opens the free text at once", "<Up>Abc<Enter><Enter><Esc>", 5, 1, false, true, "abc", "abc",
       " | | | "},
      {"entered going down, left with up: the mark goes back to row 4",
       "<Down><Down><Down><Down>q<Up><Enter><Esc>", 4, 1, false, true, type_texts[3], "q", " | | | "},
      {"entered going down, left with F10: saved at once", "<Down><Down><Down><Down>q<F10><wait:2000>x", 5, 1,
       true, false, "q", "q", "nopez|nopez|nopez|nopez"},
      {"entered going down, left with Esc: aborted at once, the tail kept",
       "<Down><Down><Down><Down>q<Esc>", 5, 1, false, true, "q" + abort_tail, "q" + abort_tail, " | | | "},
      {"entered going down, left with tab: the page waits on row 5",
       "<Down><Down><Down><Down>q<Tab><Up><Enter><Esc>", 4, 1, false, true, type_texts[3], "q", " | | | "},
      {"entered going down, left with down: the page waits on row 5",
       "<Down><Down><Down><Down>q<Down><Down><Enter><Esc>", 1, 1, false, true, type_texts[0], "q", " | | | "},
      {"entered going up, F10 waits, and Esc then ends the form with a save",
       "<Up>q<F10><Esc><wait:2000>x", 5, 1, true, true, "q", "q", "nopez|nopez|nopez|nopez"},
      {"entered going up, Esc waits, and Enter then ends it without a save", "<Up>q<Esc><Enter>", 5, 1, false,
       true, "q" + abort_tail, "q" + abort_tail, " | | | "},
      {"entered going up, left with up: the mark stays on row 5", "<Up>q<Up><Enter><Esc>", 5, 1, false, true,
       "q", "q", " | | | "},
      {"entered going up, Esc waits; opened again, the free text is edited without the tail",
       "<Up>q<Esc><Up><Down>w<Enter><Enter>", 5, 1, false, true, "qw", "qw", " | | | "},
      {"row 5 left with an empty free text", "<Up><Enter><Enter><Esc>", 5, 1, false, true, "", "", " | | | "},
      {"shift-tab still stores the marked type", "<Down><S-Tab><Esc>", 2, 1, false, true, type_texts[1], "",
       " | | | "},
      {"D saves from the list", "<Down>D<wait:2000>x", 2, 1, true, false, type_texts[1], "",
       "nopez|nopez|nopez|nopez"},
      {"D saves from the boxes", "<Enter><Down><Space>D<wait:2000>x", 1, 2, true, false, type_texts[0], "",
       "nopez|yep|nopez|nopez"},
      {"P and H move the mark, p and h do not", "PPHph<Enter><Esc>", 2, 1, false, true, type_texts[1], "",
       " | | | "},
      {"space on the list does nothing", "<Space><Space><Enter><Esc>", 1, 1, false, true, type_texts[0], "",
       " | | | "},
      {"a box ticked twice is unticked", "<Enter><Space><Space><Down><Space><Enter><Esc>", 1, 2, false, true,
       type_texts[0], "", " |!| | "},
      {"up and down wrap over the boxes", "<Enter><Up><Space><Down><Space><Enter><Esc>", 1, 1, false,
       true, type_texts[0], "", "!| | |!"},
      {"back from the artist: the same box marked, its tick shown",
       "<Enter><Down><Down><Space><Enter><Up><Space><Enter><Esc>", 1, 3, false, true, type_texts[0], "",
       " | | | "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult result = run_form(to_list + c.keys);
    EXPECT_EQ(result.end, RunEnd::exit);
    EXPECT_EQ(run_record.keys_left, 0);
    EXPECT_EQ(navigation.list_choice, c.list_choice);
    EXPECT_EQ(navigation.box_cursor, c.box_cursor);
    EXPECT_EQ(navigation.save_requested, c.save);
    EXPECT_EQ(navigation.abort_requested, c.abort);
    EXPECT_EQ(text_of(request_answers.anzi_sort), c.save && c.anzi_sort.empty() ? "i.am.stupid" : c.anzi_sort);
    EXPECT_EQ(text_of(request_answers.other_sort), c.other_sort);
    EXPECT_EQ(boxes_text(), c.boxes);
    // The handle stays empty in every case, so a save can be recognised by the fallback name for
    // an empty handle. It also covers the case with both requests set, where the file must exist.
    EXPECT_EQ(file_exists("nobody.req"), c.save);
  }
}

// The markers, columns 2 to 4: "%!%" or "% %" (a box shows its value) in the colour given.
void expect_marker(int row, const char* glyphs, uint8_t attribute) {
  // Reads columns 2 to 4 as one string, so a marker with one wrong character fails as a whole.
  EXPECT_EQ(screen_row(row, 2, 3), glyphs) << "row " << row;
  for (int column = 2; column <= 4; ++column)
    EXPECT_EQ(attribute_at(column, row), attribute) << "column " << column << ", row " << row;
  // Nothing on either side of the marker was touched.
  EXPECT_EQ(glyph_at(1, row), image_request_form.cells[((row - 1) * 80) * 2]) << "row " << row;
  // Screen cells are pairs of character and attribute, 80 to a row. For row 10 column 5 is at (9 *
  // 80 + 4) * 2 = 1448.
  EXPECT_EQ(glyph_at(5, row), image_request_form.cells[((row - 1) * 80 + 4) * 2]) << "row " << row;
}

TEST(RequestForm, MarkersWhileAPageRunsAndAfterItIsLeft) {
  OwnFolder folder;
  // The list running with row 2 marked: light red there, red elsewhere.
  RunResult result = run_form(to_list + "<Down>", 500);
  // The script runs out while the list is still open, so the idle limit stops the run and the
  // screen shows the page in use.
  EXPECT_EQ(result.end, RunEnd::idle_limit);
  // List row n is on screen row 8 + n, so one Down from the first row puts the mark on screen row
  // 10.
  for (int row = 9; row <= 13; ++row) expect_marker(row, row == 10 ? "%!%" : "% %", row == 10 ? 0x0C : 0x04);

  // The list left on row 3, the boxes running on box 2 with the third ticked.
  result = run_form(to_list + "<Down><Down><Enter><Down><Down><Space><Up>", 500);
  // The choice of row 3 stays marked on screen row 11 but turns red like the rest, since light red
  // belongs to the page in use. Box n is on screen row 14 + n, so the cursor on box 2 shows on row
  // 16 and the tick of box 3 on row 17.
  EXPECT_EQ(result.end, RunEnd::idle_limit);
  for (int row = 9; row <= 13; ++row) expect_marker(row, row == 11 ? "%!%" : "% %", 0x04);
  expect_marker(15, "% %", 0x04);
  expect_marker(16, "% %", 0x0C);
  expect_marker(17, "%!%", 0x04);
  expect_marker(18, "% %", 0x04);

  // Both left: every marker red, the ticks where they were set.
  result = run_form(to_list + "<Up>Own<Enter><Up><Enter><Space><Up><Space><Enter><Esc>");
  // Up from the first row opens the free text; after Enter, another Up moves the mark to row 4,
  // screen row 12. In the boxes the first is ticked, Up wraps to the fourth and that is ticked as
  // well.
  EXPECT_EQ(result.end, RunEnd::exit);
  for (int row = 9; row <= 13; ++row) expect_marker(row, row == 12 ? "%!%" : "% %", 0x04);
  expect_marker(15, "%!%", 0x04);
  expect_marker(16, "% %", 0x04);
  expect_marker(17, "% %", 0x04);
  expect_marker(18, "%!%", 0x04);
  EXPECT_EQ(text_of(request_answers.anzi_sort), type_texts[3]);
  // Choosing another row does not discard the free text: it stays in its own answer and on the
  // screen from column 8, while anzi_sort takes the marked row's text.
  EXPECT_EQ(text_of(request_answers.other_sort), "own");
  EXPECT_EQ(screen_row(13, 8, 3), "own");
}

TEST(RequestForm, EveryFieldFilledAndSavedIsKeptAsTyped) {
  OwnFolder folder;
  std::string keys = "Handle<Enter>Board<Enter>12345<Enter>555 0101<Enter>";
  // Each row of the list in turn, the free text typed on the fifth, then back up to the intro.
  keys += "<Down><Down><Down><Down>Own Kind<Enter><Up><Up><Enter>";
  // The list was left on row 3, the intro, and this ticks the first and third boxes. With the
  // third, literature, ticked too, the writer's and the coder's fields both open for the next line
  // of keys.
  keys += "<Space><Down><Down><Space><Enter>";
  keys += "Artist<Enter>Writer<Enter>Coder<Enter>12<Enter>";
  // The comments get "Cb" to "Cm", a different text each, so two that were swapped would show.
  // Enter on the twelfth wraps to the handle, which is where F10 is then pressed.
  for (int n = 1; n <= 12; ++n) keys += std::string("C") + static_cast<char>('a' + n) + "<Enter>";
  keys += "<F10><wait:2000>x";
  const RunResult result = run_form(keys);
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_EQ(run_record.keys_left, 0);
  EXPECT_TRUE(navigation.save_requested);
  EXPECT_FALSE(navigation.abort_requested);
  const RequestAnswers& a = request_answers;
  EXPECT_EQ(text_of(a.handle), "handle");
  EXPECT_EQ(text_of(a.board_name), "board");
  EXPECT_EQ(text_of(a.board_number), "12345");
  // The editor changes some characters as they are typed: the blank becomes a dot and each zero
  // the letter o.
  EXPECT_EQ(text_of(a.phone_number), "555.o1o1");
  EXPECT_EQ(text_of(a.anzi_sort), type_texts[2]);
  EXPECT_EQ(text_of(a.other_sort), "own.kind");
  EXPECT_EQ(boxes_text(), "yep|nopez|yep|nopez");  // as the writer leaves them
  EXPECT_EQ(text_of(a.artist), "artist");
  EXPECT_EQ(text_of(a.writer), "writer");
  EXPECT_EQ(text_of(a.coder), "coder");
  EXPECT_EQ(text_of(a.anzi_length), "12");
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(text_of(a.comments[n - 1]), std::string("c") + static_cast<char>('a' + n));
  EXPECT_TRUE(file_exists("handle.req"));
}

// Random key streams in the key script's grammar: any byte, any extended key, Ctrl+Break, and
// the keys a user presses most. The keys that can leave the form (Esc, F10, and the bytes 0x1B
// and 0x44 by which the list pages compare) are kept rare, so that a stream goes a long way
// first, or left out, so that it can never end the form.
std::string random_stream(std::mt19937& rng, int keys, bool with_leave_keys) {
  std::string script;
  char key[16];
  static const char* const common[] = {"a", "Z", "0", "<Space>", "<Up>", "<Down>", "<Enter>", "<Tab>",
                                       "<S-Tab>", "<BS>", "P", "H", "<C-o>", "<Break>", "<F10>", "<Esc>"};
  while (keys-- > 0) {
    // Out of 100 keys about 40 are plain bytes, 15 extended keys and 45 come from the common list.
    const int kind = static_cast<int>(rng() % 100);
    bool leaves = false;
    if (kind < 40) {
      // The value runs from 1 to 255; zero is never produced, neither here nor for the extended
      // keys.
      const int c = static_cast<int>(rng() % 255) + 1;
      leaves = c == 0x1B || c == 0x44;
      std::snprintf(key, sizeof key, "<x:%02X>", c);
    } else if (kind < 55) {
      const int code = static_cast<int>(rng() % 255) + 1;
      leaves = code == 0x1B || code == 0x44;
      std::snprintf(key, sizeof key, "<scan:%02X>", code);
    } else {
      const int k = static_cast<int>(rng() % 16);
      // The last two entries of common, F10 and Esc, are the ones that can leave the form; an
      // entry added to the list must keep them at 14 and 15 and change the 16 above.
      leaves = k >= 14;
      std::snprintf(key, sizeof key, "%s", common[k]);
    }
    // A leaving key survives one time in twelve, otherwise Down takes its place. About 6 percent
    // of the draws are such keys, so a stream of 1000 keeps roughly five. Without leave keys the
    // second test is already true, every one is replaced and no further random number is drawn.
    if (leaves && (!with_leave_keys || rng() % 12 != 0)) std::snprintf(key, sizeof key, "<Down>");
    script += key;
  }
  return script;
}

// An answer and the most characters its field may hold. The comments and the boxes are checked
// apart from this table.
struct FieldBox {
  const KString* answer;
  int width;
};

TEST(RequestForm, RandomKeyStreamsLeaveTheFormConsistent) {
  OwnFolder folder;
  const RequestAnswers& a = request_answers;
  const FieldBox fields[] = {
      {&a.handle, 18}, {&a.board_name, 18}, {&a.board_number, 18}, {&a.phone_number, 18},
      {&a.other_sort, 18}, {&a.artist, 17}, {&a.writer, 17}, {&a.coder, 17}, {&a.anzi_length, 3},
  };
  // The seed is fixed and the numbers are reduced with % instead of a library distribution, so the
  // same streams come out on every platform and a failing run can be repeated.
  std::mt19937 rng(20260105);
  int left = 0, screens_checked = 0;
  for (int run = 0; run < 160; ++run) {
    // Three runs in four may leave the form, 120 of the 160; the other 40 must still be open when
    // their keys run out.
    const bool with_leave_keys = run % 4 != 3;
    const std::string keys = random_stream(rng, 1000, with_leave_keys);
    SCOPED_TRACE("run " + std::to_string(run) + ": " + keys);
    const RunResult result = run_form(keys, 1500);
    ASSERT_TRUE(result.end == RunEnd::exit || result.end == RunEnd::idle_limit);
    const bool saved = navigation.save_requested, aborted = navigation.abort_requested;
    if (!with_leave_keys) {
      // These streams still contain Ctrl+Break, so this also shows that it does not end the form.
      ASSERT_EQ(result.end, RunEnd::idle_limit);
      ASSERT_FALSE(saved || aborted);
    }
    if (result.end == RunEnd::exit) {
      ASSERT_TRUE(saved || aborted);
      ++left;
    }

    // Answers within their widths; an abort's tail at most, and never after a save.
    auto check_width = [&](const KString& answer, int width) {
      // Works on a copy, so that taking off the tail leaves the real answer alone. A failed ASSERT
      // here returns from the lambda only; the test is marked as failed and goes on.
      KString value = answer;
      if (!saved && kstr_equals(kstr_right(value, 3), "\x1b[a")) kstr_drop_last(value, 3);
      ASSERT_LE(value.length, width) << text_of(answer);
      // 27 is the escape character. With one tail already removed, any that remains means that a
      // tail was left inside the text or added twice: "12" plus a tail passes as two characters,
      // but a tail followed by typed text does not.
      for (int i = 0; i < value.length; ++i) ASSERT_NE(value.chars[i], 27) << text_of(answer);
    };
    if (!saved) {
      for (const FieldBox& f : fields) check_width(*f.answer, f.width);
      for (const KString& comment : a.comments) check_width(comment, 34);
      for (const KString* box : {&a.logo, &a.drawing, &a.lit, &a.ascii})
        ASSERT_TRUE(kstr_equals(*box, " ") || kstr_equals(*box, "!"));
    } else {
      // The writer has replaced the tick characters by the words for the file, so the blank and
      // "!" may no longer appear.
      for (const KString* box : {&a.logo, &a.drawing, &a.lit, &a.ascii})
        ASSERT_TRUE(kstr_equals(*box, "yep") || kstr_equals(*box, "nopez"));
    }
    ASSERT_GE(navigation.list_choice, 1);
    ASSERT_LE(navigation.list_choice, 5);
    ASSERT_GE(navigation.box_cursor, 1);
    ASSERT_LE(navigation.box_cursor, 4);

    // Markers only in columns 2 to 4 of their rows, one "%!%" at most on the list, and the
    // boxes as they stand; the left edge untouched. (An echoed line feed that scrolls the
    // screen moves every row, and a save wipes the form: nothing to compare then.)
    if (saved || pc.scrolls != 0) continue;
    // Counts the runs whose screens are compared, both aborted ones and those stopped by the idle
    // limit.
    ++screens_checked;
    int marked = 0;
    for (int row = 3; row <= 23; ++row) {
      const bool list_row = row >= 9 && row <= 13, box_row = row >= 15 && row <= 18;
      for (int column = 1; column <= 5; ++column) {
        const int cell = ((row - 1) * 80 + column - 1) * 2;
        // The marker columns change while the form is used; their glyphs are checked further down,
        // so only columns 1 and 5 are compared on these rows.
        if ((list_row || box_row) && column >= 2 && column <= 4) continue;
        ASSERT_EQ(pc.text_memory[cell], image_request_form.cells[cell]) << column << ", " << row;
        ASSERT_EQ(pc.text_memory[cell + 1], image_request_form.cells[cell + 1]) << column << ", " << row;
      }
      if (list_row) {
        const std::string marker = screen_row(row, 2, 3);
        ASSERT_TRUE(marker == "% %" || marker == "%!%") << marker << " on row " << row;
        marked += marker == "%!%";
      }
      if (box_row) {
        const KString* const boxes[] = {&a.logo, &a.drawing, &a.lit, &a.ascii};
        // Row 15 is index 0, the logo, and row 18 index 3, ascii. The marker must show exactly the
        // stored character, "%!%" for a ticked box.
        ASSERT_EQ(screen_row(row, 2, 3), "%" + text_of(*boxes[row - 15]) + "%") << "row " << row;
      }
    }
    ASSERT_LE(marked, 1);
  }
  // Guards against a test that passes without testing: at least 90 of the 120 runs that could
  // leave must have done so, and at least 60 screens must have reached the comparison.
  EXPECT_GE(left, 90);
  EXPECT_GE(screens_checked, 60);
}

}  // namespace
