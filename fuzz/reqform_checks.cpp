// reqform driven headless by an arbitrary key stream: the boot text, the request form with its
// type list and check boxes, the closing scroll after a save and the closing screens. At every
// frame of the form the screen differs from its image only in the fields' frames, the cells
// their values' echoes reach and the markers in columns 2 to 4; the markers agree with the list
// choice and the boxes; the answers stay within their fields and the writer's and the coder's
// fields are in work only under their conditions; the closing scroll never scrolls. After the
// run: an ordinary end or the idle limit, the junk file as the boot text leaves it, and a
// request file only after a save, named after its handle or the fallback, that reads as a
// report file.
#include <cstdint>
#include <cstring>
#include <string>

#include "forms/field_editor.h"
#include "forms/text_file.h"
#include "fuzz/program_harness.h"
#include "fuzz/report_grammar.h"
#include "machine/file.h"
#include "machine/pc.h"
#include "machine/record.h"
#include "reqform/reqform.h"
#include "tests/form_invariants.h"

namespace {

struct TextField {
  KString RequestAnswers::*answer;
  int column, row, width;
};

const TextField text_fields[] = {
    {&RequestAnswers::handle, 18, 4, 18},       {&RequestAnswers::board_name, 18, 5, 18},
    {&RequestAnswers::board_number, 18, 6, 18}, {&RequestAnswers::phone_number, 18, 7, 18},
    {&RequestAnswers::other_sort, 6, 13, 18},   {&RequestAnswers::artist, 20, 20, 17},
    {&RequestAnswers::writer, 20, 21, 17},      {&RequestAnswers::coder, 20, 22, 17},
    {&RequestAnswers::anzi_length, 20, 23, 3},
};
constexpr int text_field_count = sizeof text_fields / sizeof text_fields[0];
constexpr int field_count = text_field_count + comment_count;

const char* const type_texts[4] = {"a LoGiNSCReeN PLeaZZzz", "aN aDVeRTiZeMeNT",
                                   "a C00L aNZi-iNTRo!", "WeLL, a NiCe LooKiNG MeNu"};

struct Watch {
  int screen_count = -1;
  const ScreenImage* image = nullptr;
  CellMask any_change;
  int64_t scrolls = 0;
  KString echoed[field_count];
  bool saved = false;
  int64_t scrolls_at_save = 0;
};
Watch watch;

bool named(const char* name) { return std::strcmp(fuzz_screen_name(), name) == 0; }

const ScreenImage* image_named(const char* name) {
  static const ScreenImage* const images[] = {&image_request_form, &image_closing_0,
                                              &image_closing_1, &image_closing_2};
  for (const ScreenImage* image : images)
    if (std::strcmp(image->name, name) == 0) return image;
  return nullptr;
}

// Field i: its answer, and where it stands (the comments after the text fields).
KString& answer_of(int i) {
  return i < text_field_count ? request_answers.*text_fields[i].answer
                              : request_answers.comments[i - text_field_count];
}
int column_of(int i) { return i < text_field_count ? text_fields[i].column : 42; }
int row_of(int i) { return i < text_field_count ? text_fields[i].row : 12 + i - text_field_count; }
int width_of(int i) { return i < text_field_count ? text_fields[i].width : 34; }

void new_showing() {
  watch.screen_count = run_record.screen_count();
  watch.image = image_named(fuzz_screen_name());
  watch.any_change = CellMask{};
  watch.scrolls = pc.scrolls;
  for (KString& e : watch.echoed) e = KString{};
  if (!named("request_form")) return;
  for (int i = 0; i < field_count; ++i)
    frame_cells(column_of(i), row_of(i), width_of(i), &watch.any_change);
  for (int row : {9, 10, 11, 12, 13, 15, 16, 17, 18})
    for (int column = 2; column <= 4; ++column)
      watch.any_change.insert((row - 1) * 80 + column - 1);
}

bool ends_in_abort_tail(const KString& v) {
  return kstr_equals(kstr_right(v, exit_tail_length), exit_tail_abort);
}

// An answer while the form runs: within its width and no byte that no value holds, but an
// abort's tail at its end once the form is aborted (the type list goes on after an Esc in its
// free text, which keeps the tail).
void check_answer(int i) {
  KString a = answer_of(i);
  if (ends_in_abort_tail(a)) {
    if (!navigation.abort_requested) fuzz_fail("an abort's tail with no abort");
    kstr_drop_last(a, exit_tail_length);
  }
  if (a.length > width_of(i))
    fuzz_fail("an answer longer than its field, field " + std::to_string(i + 1));
  for (int k = 0; k < a.length; ++k)
    if (forbidden_in_value(a.chars[k]))
      fuzz_fail("a byte no value holds, field " + std::to_string(i + 1));
}

// The markers: the list's rows "% %" but one "%!%" on the marked row once the list has been
// entered, the boxes "%", their value, "%"; red, but the marker of a page in work light red.
void check_markers() {
  int marked = 0, lit = 0;
  for (int row = 9; row <= 18; ++row) {
    if (row == 14) continue;
    const uint8_t* cell = pc.text_memory + ((row - 1) * 80 + 1) * 2;
    const std::string glyphs{static_cast<char>(cell[0]), static_cast<char>(cell[2]),
                             static_cast<char>(cell[4])};
    if (row <= 13) {
      if (glyphs == "%!%") {
        ++marked;
        if (row != 8 + navigation.list_choice)
          fuzz_fail("the list's mark is not on list_choice's row");
      } else if (glyphs != "% %") {
        fuzz_fail("a list marker that is neither \"% %\" nor \"%!%\" on row " +
                  std::to_string(row));
      }
    } else {
      const KString* const boxes[4] = {&request_answers.logo, &request_answers.drawing,
                                       &request_answers.lit, &request_answers.ascii};
      // The boxes are set to " " when the form starts, after its screen has faded in.
      const KString& box = *boxes[row - 15];
      const char shown = box.length == 0 ? ' ' : static_cast<char>(box.chars[0]);
      if (box.length != 0 && !kstr_equals(box, " ") && !kstr_equals(box, "!"))
        fuzz_fail("a box that holds neither \" \" nor \"!\"");
      if (glyphs[0] != '%' || glyphs[2] != '%' || glyphs[1] != shown)
        fuzz_fail("a box's marker that does not show its value on row " + std::to_string(row));
    }
    const uint8_t colour = cell[1];
    if (colour != cell[3] || colour != cell[5])
      fuzz_fail("a marker in two colours on row " + std::to_string(row));
    if (colour == 0x0C)
      ++lit;
    else if (colour != 0x04)
      fuzz_fail("a marker neither red nor light red on row " + std::to_string(row));
  }
  if (marked > 1) fuzz_fail("two rows of the list marked");
  if (lit > 1) fuzz_fail("two markers light red");
  const int16_t state = navigation.form_state;
  if (lit == 1 && state != 5 && state != 6)
    fuzz_fail("a light red marker with neither page in work");
}

// The form has been left with a save and the file written: the writer has turned the boxes
// into words. (A save raised in the free text while the type list goes on leaves the form
// running.)
bool file_written() {
  return kstr_equals(request_answers.logo, "yep") || kstr_equals(request_answers.logo, "nopez");
}

void check_form() {
  const RequestNavigation& n = navigation;
  if (file_written()) {
    if (!n.save_requested) fuzz_fail("a request file written with no save");
    // The closing scroll draws over the whole form, but never into the last cell.
    if (!watch.saved) {
      watch.saved = true;
      watch.scrolls_at_save = pc.scrolls;
    }
    if (pc.scrolls != watch.scrolls_at_save) fuzz_fail("the closing scroll scrolled the screen");
    return;
  }
  if (n.form_state < 1 || n.form_state > 22) fuzz_fail("form_state out of 1..22");
  if (n.list_choice < 1 || n.list_choice > 5) fuzz_fail("list_choice out of 1..5");
  if (n.box_cursor < 1 || n.box_cursor > 4) fuzz_fail("box_cursor out of 1..4");
  if (!n.abort_requested) {
    if (n.form_state == 8 && !lit_ticked())
      fuzz_fail("the writer's field in work with literature not ticked");
    if (n.form_state == 9 && !intro_chosen())
      fuzz_fail("the coder's field in work with another type");
  }
  for (int i = 0; i < field_count; ++i) {
    check_answer(i);
    KString v = answer_of(i);
    if (ends_in_abort_tail(v)) kstr_drop_last(v, exit_tail_length);
    if (!kstr_equals(v, watch.echoed[i])) {
      echo_cells(v, column_of(i) + 2, row_of(i), &watch.any_change);
      watch.echoed[i] = v;
    }
  }
  // The type is set each time the list is left: a fixed text, or the free text as it was then.
  const KString& sort = request_answers.anzi_sort;
  if (n.form_state != 5) {
    bool known = sort.length == 0 || kstr_equals(sort, request_answers.other_sort);
    for (const char* text : type_texts) known = known || kstr_equals(sort, text);
    if (!known) fuzz_fail("a type that is neither a fixed text nor the free text");
  }
  if (pc.scrolls == watch.scrolls) check_markers();
}

void on_start() { watch = Watch{}; }

void on_frame() {
  if (pc.cursor_column < 1 || pc.cursor_column > 80 || pc.cursor_row < 1 || pc.cursor_row > 25)
    fuzz_fail("the cursor off the screen");
  if (pc.crtc.start_address != 0 || pc.crtc.preset_row_scan != 0) fuzz_fail("the display moved");
  if (run_record.screen_count() == 0) return;  // the boot text
  if (run_record.screen_count() != watch.screen_count) new_showing();
  if (named("request_form")) {
    check_form();
    if (file_written()) return;
  }
  if (watch.image != nullptr && pc.scrolls == watch.scrolls)
    fuzz_expect_image(watch.image->cells, watch.any_change, CellMask{});
}

// The file name of a handle: "nobody" when empty, the dots taken out of the first eight
// characters that stay, ".req" after it.
KString request_name_of(const std::string& handle) {
  const std::string name = handle.empty() ? "nobody" : handle;
  KString out;
  int kept = 0;
  size_t i = 0;
  for (; i < name.size() && kept < 8; ++i) {
    if (name[i] == '.') continue;
    kstr_append(out, static_cast<uint8_t>(name[i]));
    ++kept;
  }
  for (; i < name.size(); ++i) kstr_append(out, static_cast<uint8_t>(name[i]));
  kstr_append(out, ".req");
  return out;
}

bool usable(const KString& name) {
  return !kstr_contains(name, ':') && !kstr_contains(name, '\\') && !kstr_contains(name, '/') &&
         name.length > 4;
}

std::string host_name_of(const KString& name) {
  char host[1024];
  if (!host_file_name(name.chars, name.length, host, sizeof host))
    fuzz_fail("a name with no host name");
  return host;
}

void check_request_file(const std::string& name) {
  std::string bytes;
  if (!fuzz_read_file(name, &bytes)) fuzz_fail("not a plain file: " + name);
  const ReportReading reading = read_report(bytes, ReportKind::request);
  if (!reading.error.empty()) fuzz_fail(name + ": " + reading.error);
  const std::string& handle = *report_value(reading, ".handle.:\x1b[36m");
  const KString own = request_name_of(handle);
  bool named_well = name == host_name_of(own) || (name == "canttype.req" && !usable(own));
  // The handle line shows the default when the handle was empty, and the file is nobody.req.
  if (handle == "pleaz.suck.my.clit" && name == "nobody.req") named_well = true;
  if (!named_well)
    fuzz_fail("the file " + name + " is named after neither its handle nor the fallback");
}

void on_end(const RunResult& result) {
  if (fuzz_expect_ordinary_end(result) && std::strncmp(fuzz_screen_name(), "closing_", 8) != 0)
    fuzz_fail("an end on no closing screen");

  if (kstr_contains(text_file_name(), '/')) fuzz_fail("a file name with a directory in it");
  int request_files = 0;
  bool junk = false;
  for (const std::string& name : fuzz_folder_entries(".")) {
    if (name == "kwz2.wad") {
      std::string bytes;
      if (!fuzz_read_file(name, &bytes)) fuzz_fail("kwz2.wad is not a plain file");
      const std::string text = "this%file%is%just%for%phun!";
      const bool booted = run_record.screen_count() > 0;
      if (bytes != text && (booted || (!bytes.empty() && bytes != text + "\r\n")))
        fuzz_fail("kwz2.wad holds what no step of the boot text leaves");
      junk = true;
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".req") == 0) {
      ++request_files;
      check_request_file(name);
    } else {
      fuzz_fail("a file that reqform does not write: " + name);
    }
  }
  if (!junk) fuzz_fail("no kwz2.wad");
  if (request_files != (watch.saved ? 1 : 0))
    fuzz_fail(std::to_string(request_files) + " request files");
}

const Program reqform_program{"reqform", reqform_main, reqform_reset};
const FuzzChecks checks{on_start, on_frame, on_end};

}  // namespace

void fuzz_one_input(const uint8_t* data, size_t size) {
  fuzz_run_program(reqform_program, fuzz_key_script(data, size), checks);
}
