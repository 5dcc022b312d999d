// The request file byte for byte against its lines as the form's report defines them, its
// name from the handle and the fallback, a fault at its creations, a line and its close (each
// leaving an older file as it was); and
// the closing scroll against screen memory at frame 10, frame 11 and on its final screen.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/file.h"
#include "machine/record.h"
#include "reqform_run.h"
#include "tests/folder_files.h"
#include "watched_machine.h"

namespace {

const std::string crlf = "\r\n";
const std::string separator =
    cp437("──·─-───·-──·────--·─·-───·─-──·─-─-──·─·─-·-───-·─-─-·-──--───·--─·──-─-·──-");
const char* const intro = "a C00L aNZi-iNTRo!";

// What the file's lines carry; the defaults are the writer's to put in, so the test names
// each value as it must appear.
struct FileValues {
  std::string handle = "pleaz.suck.my.clit", phone = "no.number", board = "no.board",
              board_number = "no.number", sort = "i.am.stupid", logo = "nopez", drawing = "nopez",
              lit = "nopez", ascii = "nopez", length = "666", artist = "piet.snot";
  bool writer_line = false, coder_line = false;
  std::string writer = "piet.snot", coder = "piet.snot";
  std::string comments[12] = {"no.comment", "no.comment", "no.comment", "no.comment",
                              "no.comment", "no.comment", "no.comment", "no.comment",
                              "no.comment", "no.comment", "no.comment", "no.comment"};
};

std::string label(const std::string& literal, const std::string& value,
                  const std::string& closing = "\x1b[0m:.") {
  return literal + value + closing + crlf;
}

std::string section(const std::string& word) {
  return separator + crlf + "%\x1b[1;32m" + word + "\x1b[0m!\x1b[1;32minformation\x1b[0m%" + crlf +
         separator + crlf;
}

std::string expected_file(const FileValues& v) {
  std::string f = ".. .:\x1b[1;32mkwzrequestform\x1b[0m:.  ." + crlf;
  f += section("general");
  f += label(".handle.:\x1b[36m", v.handle);
  f += label(".phonenumber.:\x1b[36m", v.phone);
  f += label(".board!name.:\x1b[36m", v.board);
  f += label(".board!number.:\x1b[36m", v.board_number);
  f += section("anzi");
  f += label(".anzi!sort.:\x1b[36m", v.sort);
  f += label(".anzi!logo.:\x1b[36m", v.logo);
  f += label(".anzi!drawing.:\x1b[36m", v.drawing);
  f += label(".anzi!lit.:\x1b[36m", v.lit);
  f += label(".anzi!ascii.:\x1b[36m", v.ascii);
  f += label(".anzi!length.:\x1b[36m", v.length, "\x1b[0m:.linez.");
  f += label(".anzi!artist.:\x1b[36m", v.artist);
  if (v.writer_line) f += label(".anzi!writer.:\x1b[36m", v.writer);
  if (v.coder_line) f += label(".anzi!coder.:\x1b[36m", v.coder);
  f += section("more");
  for (int n = 1; n <= 12; ++n) f += label(".comment!" + std::to_string(n) + ".:\x1b[36m", v.comments[n - 1]);
  f += separator + crlf;
  f += ".. .thiz.file.was.made.by.the.dozizurovezu.v2.done.by.grelkin.vexlor." + crlf;
  f += crlf;
  return f;
}

int line_ends(const std::string& bytes) {
  int n = 0;
  for (size_t at = bytes.find(crlf); at != std::string::npos; at = bytes.find(crlf, at + 2)) ++n;
  return n;
}

std::vector<std::string> request_files() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".req") == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

void remove_request_files() {
  for (const std::string& name : request_files()) {
    if (std::remove(name.c_str()) != 0) rmdir(name.c_str());
  }
}

void set(KString& answer, const std::string& text) {
  kstr_clear(answer);
  for (char c : text) kstr_append(answer, static_cast<uint8_t>(c));
}

// The answers as a form leaves them that was saved with nothing typed.
void blank_answers() {
  reqform_reset();
  for (KString* box : {&request_answers.logo, &request_answers.drawing, &request_answers.lit,
                       &request_answers.ascii})
    set(*box, " ");
}

// Runs the writer as the program would, catching the run-time error stop and its message.
RunResult write_and_catch(std::string* out = nullptr) {
  RunResult result;
  testing::internal::CaptureStdout();
  catch_run_end(write_request_file, &result);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = printed;
  return result;
}

class RequestFile : public ::testing::Test {
 protected:
  OwnFolder folder_;
  void SetUp() override {
    file_faults_clear();
    remove_request_files();
    blank_answers();
  }
  void TearDown() override { file_faults_clear(); }
};

TEST_F(RequestFile, NothingTypedAndNoBoxTicked) {
  write_file("nobody.req", "an older request, to be replaced");
  const RunResult result = write_and_catch();
  EXPECT_EQ(result.end, RunEnd::exit);
  const std::string bytes = file_bytes("nobody.req");
  EXPECT_EQ(bytes, expected_file(FileValues{}));
  EXPECT_EQ(line_ends(bytes), 36);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "\r\n\r\n");
  EXPECT_EQ(request_files(), std::vector<std::string>{"nobody.req"});
}

TEST_F(RequestFile, LiteratureTickedAndTheIntroChosen) {
  set(request_answers.handle, "zed");
  set(request_answers.board_name, "the.pit");
  set(request_answers.anzi_sort, intro);
  set(request_answers.lit, "!");
  set(request_answers.ascii, "!");
  set(request_answers.artist, "vex");
  set(request_answers.coder, "grel");
  set(request_answers.comments[4], "fast%please!");
  write_and_catch();
  FileValues v;
  v.handle = "zed";
  v.board = "the.pit";
  v.sort = intro;
  v.lit = "yep";
  v.ascii = "yep";
  v.artist = "vex";
  v.writer_line = v.coder_line = true;
  v.coder = "grel";
  v.comments[4] = "fast%please!";
  const std::string bytes = file_bytes("zed.req");
  EXPECT_EQ(bytes, expected_file(v));
  EXPECT_EQ(line_ends(bytes), 38);
  EXPECT_LT(bytes.find(".anzi!writer."), bytes.find(".anzi!coder."));
  // The answers themselves now hold what the file shows.
  EXPECT_EQ(text_of(request_answers.writer), "piet.snot");
  EXPECT_EQ(text_of(request_answers.logo), "nopez");
  EXPECT_EQ(text_of(request_answers.comments[0]), "no.comment");
}

TEST_F(RequestFile, AWriterTypedAndTheBoxUntickedAgainHasNoWriterLine) {
  // Literature ticked, the writer typed, back to the boxes to untick it, saved from the artist.
  const RunResult result = run_headless(
      request_form_program(),
      "<Enter><Enter><Enter><Enter><Enter><Down><Down><Space><Enter>a<Enter>w<Up><Up><Space><Enter>"
      "<F10><wait:2000>x");
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_EQ(text_of(request_answers.writer), "w");
  FileValues v;
  v.sort = "a LoGiNSCReeN PLeaZZzz";
  v.artist = "a";
  const std::string bytes = file_bytes("nobody.req");
  EXPECT_EQ(bytes, expected_file(v));
  EXPECT_EQ(bytes.find(".anzi!writer."), std::string::npos);
}

TEST_F(RequestFile, NamesFromTheHandleAndTheFallback) {
  mkdir("blocked.req", 0755);  // a name that cannot be created as a file
  const struct {
    std::string handle;
    std::string file;
  } cases[] = {
      {"", "nobody.req"},
      {"mr.x", "mrx.req"},    // typed "mr x"
      {"mr..x", "mrx.req"},   // typed "mr  x"
      {"the.great.artist", "thegreat.artist.req"},
      {"...a.b.c.d.e.f.g.h.i", "abcdefgh.i.req"},
      {"abcdefghijklmnopqr", "abcdefghijklmnopqr.req"},  // not shortened
      {"c:", "canttype.req"},
      {"..\\up", "canttype.req"},
      {"...", "canttype.req"},  // typed as three blanks: nothing before ".req"
      {"blocked", "canttype.req"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("handle \"" + c.handle + "\"");
    for (const std::string& name : request_files())
      if (name != "blocked.req") std::remove(name.c_str());
    blank_answers();
    set(request_answers.handle, c.handle);
    EXPECT_EQ(write_and_catch().end, RunEnd::exit);
    std::vector<std::string> written;
    for (const std::string& name : request_files())
      if (name != "blocked.req") written.push_back(name);
    EXPECT_EQ(written, std::vector<std::string>{c.file});
    // The handle line keeps the handle as typed (or its default), whatever the name.
    const std::string handle_line =
        ".handle.:\x1b[36m" + (c.handle.empty() ? std::string("pleaz.suck.my.clit") : c.handle) + "\x1b[0m:.\r\n";
    EXPECT_NE(file_bytes(c.file).find(handle_line), std::string::npos);
  }
  rmdir("blocked.req");
}

TEST_F(RequestFile, FaultsAtTheCreationsALineAndTheClose) {
  // The first creation fails: silently the fallback.
  set(request_answers.handle, "mrx");
  file_fault_at(1, EACCES);
  std::string out;
  RunResult result = write_and_catch(&out);
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(request_files(), std::vector<std::string>{"canttype.req"});

  const struct {
    const char* what;
    const char* handle;
    int operation;  // from the first creation on
    int host_errno;
    int number;
  } cases[] = {
      {"the fallback creation", ":", 1, EROFS, 150},
      {"the creation after a failed first one", "mrx", 2, EACCES, 5},
      {"the handle's line", "mrx", 1 + 5, ENOSPC, 101},
      {"the last, empty line", "mrx", 1 + 36, EIO, 160},
      {"the close", "mrx", 1 + 36 + 1, EIO, 160},
  };
  std::vector<std::string> places;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    remove_request_files();
    write_file("mrx.req", "an older request");
    blank_answers();
    set(request_answers.handle, c.handle);
    file_faults_clear();
    if (c.operation == 2) file_fault_at(1, EACCES);
    file_fault_at(c.operation, c.host_errno);
    result = write_and_catch(&out);
    EXPECT_EQ(result.end, RunEnd::runtime_error);
    EXPECT_EQ(result.exit_code, c.number);
    char message[64];
    std::snprintf(message, sizeof message, "Runtime error %03d at %s.\n", c.number, result.runtime_error_at);
    EXPECT_EQ(out, message);
    EXPECT_EQ(file_operations(), c.operation);
    places.push_back(result.runtime_error_at);
    // The older file as it was, nothing of the new one, no fallback file.
    EXPECT_EQ(request_files(), std::vector<std::string>{"mrx.req"});
    EXPECT_EQ(file_bytes("mrx.req"), "an older request");
    EXPECT_EQ(hidden_names(), std::vector<std::string>{});
  }
  // Each operation stops at its own place in the program; both fallbacks are the one creation.
  EXPECT_EQ(places[0], places[1]);
  for (size_t i = 1; i < places.size(); ++i)
    for (size_t k = i + 1; k < places.size(); ++k) EXPECT_NE(places[i], places[k]);
}

TEST_F(RequestFile, AFailedSaveLeavesTheFormOnScreenWithoutTheScroll) {
  file_fault_at(2, ENOSPC);  // the header line
  testing::internal::CaptureStdout();
  const RunResult result = run_headless(request_form_program(), "Me<F10><wait:2000>x");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.end, RunEnd::runtime_error);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(out.rfind("Runtime error 101 at ", 0), 0u);
  EXPECT_EQ(run_record.keys_left, 1);  // the prompt never asked for its key
  for (int row = 1; row <= 25; ++row) {
    if (row == 4) continue;  // the handle field, as the editor left it
    EXPECT_EQ(0, std::memcmp(pc.text_memory + (row - 1) * 160, image_request_form.cells + (row - 1) * 160, 160))
        << "row " << row;
  }
  EXPECT_EQ(screen_row(4, 20, 2), "me");
}

TEST_F(RequestFile, HeadlessSaveOfMrX) {
  write_file("kwz2.wad", "x");
  const RunResult result = run_headless(reqform_program(), "Mr X<F10><wait:3000>x");
  EXPECT_EQ(result.end, RunEnd::exit);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(run_record.keys_left, 0);
  FileValues v;
  v.handle = "mr.x";
  EXPECT_EQ(file_bytes("mrx.req"), expected_file(v));
  EXPECT_EQ(request_files(), std::vector<std::string>{"mrx.req"});
  ASSERT_EQ(run_record.screen_count(), 2);
  EXPECT_EQ(std::string(run_record.screens[1].name).rfind("closing_", 0), 0u);
  // The scroll's 1.325 s and the prompt's first frames lie between the save and the fade.
  EXPECT_GE(run_record.music[1].ms - run_record.screens[0].ms, 900 + 1325 + 3000);
}

// The type list's free text, entered going up from the first row, typed and left with Esc: the
// page goes on, and when it is then left with a save the file carries what was typed and none
// of the editor's exit code. The whole file against the one kept in tests/golden; the same for
// the letter of F10's scan code, which acts as the key on that page, and for a save asked for
// earlier, in the free text entered going up, with the Esc then in the free text entered going
// down.
TEST_F(RequestFile, AnAbandonedFreeTextIsSavedWithoutTheExitCode) {
  const std::string golden = file_bytes(KWZ_SOURCE_DIR "/tests/golden/abandoned_free_text.req");
  ASSERT_FALSE(golden.empty());
  const struct {
    const char* keys;
    const char* sort;
  } cases[] = {
      {"<Enter><Enter><Enter><Enter><Up>x<Esc><F10><wait:100>q", "x"},
      {"<Enter><Enter><Enter><Enter><Up>x<Esc>D<wait:100>q", "x"},
      {"<Enter><Enter><Enter><Enter><Up>x<F10><Up><Down>y<Esc><wait:100>q", "xy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    remove_request_files();
    const RunResult result = run_headless(reqform_program(), c.keys);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(text_of(request_answers.anzi_sort), c.sort);
    FileValues v;
    v.sort = c.sort;
    const std::string bytes = file_bytes("nobody.req");
    EXPECT_EQ(bytes, expected_file(v));
    if (std::string(c.sort) == "x") {
      EXPECT_EQ(bytes, golden);
    }
  }
  // Left with Esc and the page then left without a save, the form is abandoned: no file.
  remove_request_files();
  EXPECT_EQ(run_headless(reqform_program(), "<Enter><Enter><Enter><Enter><Up>x<Esc><Enter><wait:100>q").exit_code, 0);
  EXPECT_EQ(request_files(), std::vector<std::string>{});
}

// The closing scroll's pieces as the screen shows them, built up row by row.
struct Piece {
  std::string utf8;
  uint8_t attribute;
};
using Row = std::vector<Piece>;

const Row title_row = {{"              ▀▓▀              ", 0x04}, {".. ", 0x07}, {"requestform ", 0x04},
                       {".. ", 0x07}, {" ░   ▀■                        ", 0x04}};
const Row top_rule = {{" ─·-──░-·──·-─·─-───--─·─-─·-───·─-─·─·─-─---·───-───·─·────--─·──---─·─░─-·─-─ ", 0x04}};
const Row bottom_rule = {{"▄─·-─░─-·──·-─·▄▓───--─·─-─·-───·─-─·─░─-─---·───-───·─·────--─·──---─·─-─-·─-─ ", 0x04}};
const Row credit_line = {{"          ░▄■▀▀     ", 0x04}, {".", 0x07}, {"dozizurovezu", 0x04}, {".", 0x07},
                         {"v2", 0x04},  {".", 0x07}, {"code", 0x04}, {".", 0x07}, {"by", 0x04}, {".", 0x07},
                         {"grelkin", 0x04}, {".", 0x07}, {"vexlor", 0x04}, {".", 0x07},
                         {"   ░▄■▀  ▀          ", 0x04}};
const Row message[7] = {
    {{"    iF We FiND iT NeCeSSaRy, ReFuZe To MaKe You aN aNZi... BuT We DoNT          ", 0x04}},
    {{"    THiNK We HaVe To ReFuZe eVeR aN aNZi BeCauZe LaMeRZ DoNT oRDeR aNZiZ!       ", 0x04}},
    {{"    aLL You HaVe To Do To ReCeiVe aN C00L aNZi oF uZ.  oFCouRZe, We CaN,        ", 0x04}},
    {{"    BTW, THe FiLe THaT iS CReaTeD iS CaLLeD 'HaNDLe.KWZ'!  uPLoaD iT NOOOW     ", 0x04}},
    {{"    ReQueSTeR CReaTeD aT oNe oF ouR BoaRDZ aND CoNTaCT ZaBBLoX!  THaTS          ", 0x04}},
    {{"    So, WHaT You HaVe To Do NeXT?   WeLL, JuZT uPLoaD THe FiLe THiZ             ", 0x04}},
    {{std::string(60, ' ') + "CU FReaKZ, GV" + std::string(7, ' '), 0x04}},
};

class ClosingScroll : public WatchedMachineTest {
 protected:
  // Every row blank in red, but column 80 of rows 24 and 25, which only the form wrote.
  void blank_screen() {
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        const bool kept = row >= 24 && column == 80;
        const int cell = ((row - 1) * 80 + column - 1) * 2;
        expected_[cell] = kept ? image_request_form.cells[cell] : ' ';
        expected_[cell + 1] = kept ? image_request_form.cells[cell + 1] : 0x04;
      }
  }

  void put(int row, const Row& pieces) {
    int column = 1;
    for (const Piece& p : pieces)
      for (char c : cp437(p.utf8)) {
        const int cell = ((row - 1) * 80 + column++ - 1) * 2;
        expected_[cell] = static_cast<uint8_t>(c);
        expected_[cell + 1] = p.attribute;
      }
  }

  void expect_screen(const ScreenPicture& s, const char* when) {
    for (int i = 0; i < 4000; i += 2)
      ASSERT_TRUE(s[i] == expected_[i] && s[i + 1] == expected_[i + 1])
          << when << ": column " << (i / 2) % 80 + 1 << ", row " << i / 160 + 1 << " shows "
          << int(s[i]) << "/" << int(s[i + 1]) << ", expected " << int(expected_[i]) << "/"
          << int(expected_[i + 1]);
  }

  uint8_t expected_[4000];
};

TEST_F(ClosingScroll, FramesTenElevenAndTheFinalScreen) {
  watch("x");
  show_screen(image_request_form);
  hide_cursor();
  play_closing_scroll();

  ASSERT_GE(waits_.size(), 15u);
  const int64_t start = waits_[0].at_us;
  const int delays_ms[14] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 75, 75, 75, 100};
  int64_t at = start;
  for (int frame = 0; frame < 14; ++frame) {
    EXPECT_EQ(waits_[frame].at_us, at) << "frame " << frame + 1;
    at += delays_ms[frame] * 1000;
  }
  EXPECT_EQ(waits_[14].at_us - start, 1325000);

  // Frame 10: the blocks meet in the middle.
  blank_screen();
  put(11, title_row);
  put(12, top_rule);
  put(13, bottom_rule);
  put(14, credit_line);
  expect_screen(waits_[9].screen, "frame 10");

  // Frame 11: the first two message lines; the credit line on rows 13 and 14.
  put(8, title_row);
  put(9, top_rule);
  put(10, message[0]);
  put(11, message[1]);
  put(12, bottom_rule);
  put(13, credit_line);
  expect_screen(waits_[10].screen, "frame 11");

  // The final screen: M6, M5, M3, M1, M2, M4 between the blocks, M7 below a blank row; the
  // space the bottom rule left in column 80 of row 12 stays beside the shorter M4.
  blank_screen();
  put(5, title_row);
  put(6, top_rule);
  put(7, message[5]);
  put(8, message[4]);
  put(9, message[2]);
  put(10, message[0]);
  put(11, message[1]);
  put(12, message[3]);
  put(14, message[6]);
  put(15, bottom_rule);
  put(16, credit_line);
  expect_screen(waits_[13].screen, "frame 14");

  // The prompt then waits over columns 35 to 45 of row 23 and leaves its key waiting.
  EXPECT_EQ(char_at(35, 23), 0xC5);  // the key came during the first frame: frame 2 is drawn
  EXPECT_EQ(row_text(23, 36, 10), "rash a key");
  EXPECT_EQ(pc.keyboard_count, 1);
  EXPECT_TRUE(key_pressed());
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      if (row == 23 && column >= 35 && column <= 45) continue;
      const int cell = ((row - 1) * 80 + column - 1) * 2;
      ASSERT_EQ(pc.text_memory[cell], expected_[cell]) << column << ", " << row;
    }
}

}  // namespace
