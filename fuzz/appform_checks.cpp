// appform driven headless by an arbitrary key stream: the menu, the form, the info page, the
// after-save screens and the exit. At every frame the screen may differ from the image last
// shown only where that screen is drawn on (the menu's colours, the form's frames and the
// cells its values' echoes reach, the key prompt); the menu's highlight agrees with the item;
// the info page never shows past its last row; the answers stay within their fields while the
// form runs. After the run: an ordinary end or the idle limit, and every file in the run's
// folder an application file under its own name or the fallback, that reads as a report file.
#include <cstdint>
#include <cstring>
#include <string>

#include "appform/appform.h"
#include "appform/application_form.h"
#include "forms/field_editor.h"
#include "forms/key_prompt.h"
#include "forms/text_file.h"
#include "fuzz/program_harness.h"
#include "fuzz/report_grammar.h"
#include "machine/file.h"
#include "machine/pc.h"
#include "machine/record.h"
#include "tests/form_invariants.h"

namespace {

struct Watch {
  int screen_count = -1;  // the showing the masks belong to
  const ScreenImage* image = nullptr;
  CellMask any_change;
  CellMask colour_change;
  int64_t scrolls = 0;  // when the screen was shown; a scroll moves every row
  KString echoed[form_field_count];
  bool saved = false;  // a save was seen during the run
};
Watch watch;

bool named(const char* name) { return std::strcmp(fuzz_screen_name(), name) == 0; }

const ScreenImage* image_named(const char* name) {
  static const ScreenImage* const images[] = {
      &image_title_0,      &image_title_1,      &image_title_2,      &image_form,
      &image_after_save_0, &image_after_save_1, &image_after_save_2, &image_exit};
  for (const ScreenImage* image : images)
    if (std::strcmp(image->name, name) == 0) return image;
  return nullptr;
}

bool is_title() { return std::strncmp(fuzz_screen_name(), "title_", 6) == 0; }

void new_showing() {
  watch.screen_count = run_record.screen_count();
  watch.image = image_named(fuzz_screen_name());
  watch.any_change = CellMask{};
  watch.colour_change = CellMask{};
  watch.scrolls = pc.scrolls;
  for (KString& e : watch.echoed) e = KString{};
  if (is_title()) {
    for (int row = 22; row <= 24; ++row)
      for (int column = 4; column <= 77; ++column)
        watch.colour_change.insert((row - 1) * 80 + column - 1);
  } else if (std::strncmp(fuzz_screen_name(), "after_save_", 11) == 0) {
    const KeyPromptPlace& p = appform_key_prompt;
    for (int column = p.column; column < p.column + 11; ++column)
      watch.any_change.insert((p.row - 1) * 80 + column - 1);
  } else if (named("form")) {
    for (const FormField& f : form_fields) frame_cells(f.column, f.row, f.width, &watch.any_change);
  }
}

// The value a field shows: the answer without an abort's tail, and no longer than the field
// (the writer's words and defaults replace answers after the form; they are never drawn).
KString shown_value(const KString& answer, int width) {
  KString v = answer;
  if (kstr_equals(kstr_right(v, exit_tail_length), exit_tail_abort))
    kstr_drop_last(v, exit_tail_length);
  if (v.length > width) v.length = static_cast<uint8_t>(width);
  return v;
}

void check_form() {
  const bool running = !save_requested && !abort_requested;
  if (running) {
    if (form_state < 1 || form_state > form_field_count) fuzz_fail("form_state out of 1..23");
    if ((form_state == 19 || form_state == 20) && !kstr_equals(application_answers.has_board, "y"))
      fuzz_fail("a board field in work without a board");
  }
  for (int i = 0; i < form_field_count; ++i) {
    const FormField& f = form_fields[i];
    const KString& answer = application_answers.*f.answer;
    if (running) {
      if (answer.length > f.width)
        fuzz_fail("an answer longer than its field, state " + std::to_string(i + 1));
      for (int k = 0; k < answer.length; ++k)
        if (forbidden_in_value(answer.chars[k]))
          fuzz_fail("a byte no value holds, state " + std::to_string(i + 1));
    }
    const KString v = shown_value(answer, f.width);
    if (!kstr_equals(v, watch.echoed[i])) {
      echo_cells(v, f.column + 2, f.row, &watch.any_change);
      watch.echoed[i] = v;
    }
  }
  if (!running) {
    const KString& sex = application_answers.sex;
    const KString& board = application_answers.has_board;
    if (!kstr_equals(sex, "male") && !kstr_equals(sex, "female?!"))
      fuzz_fail("the sex answer is not a word");
    if (!kstr_equals(board, "yep") && !kstr_equals(board, "nopez"))
      fuzz_fail("the board answer is not a word");
    if (save_requested) watch.saved = true;
  }
}

// While the menu takes keys its highlight is on menu_item. (Coming back from the info page the
// item is set to 1 only once the new title screen, item 1 lit, has faded in.)
void check_title() {
  if (menu_item < 1 || menu_item > 4) fuzz_fail("menu_item out of 1..4");
  if (menu_item == 4) return;  // leaving: the rows stay as they were
  const uint8_t* saved = run_record.saved_palette;
  if (saved == nullptr || std::memcmp(pc.dac.entries, saved, sizeof pc.dac.entries) != 0) return;
  for (int item = 1; item <= 3; ++item) {
    const uint8_t colour = item == menu_item ? 11 : 3;
    for (int column = 5; column <= 76; ++column)
      if ((pc.text_memory[((20 + item) * 80 + column - 1) * 2 + 1] & 0x0F) != colour)
        fuzz_fail("the menu's highlight is not on item " + std::to_string(menu_item));
  }
}

// The page is 100 rows; the display, start address plus 25 rows (26 while a row is panned),
// never reaches past them. After the page the mode set blanks rows 1..25 and nothing else.
void check_info_page() {
  if (pc.crtc.start_address % 80 != 0) fuzz_fail("a start address not at a row");
  if (pc.crtc.preset_row_scan > 15) fuzz_fail("a preset row scan past the character's 16 lines");
  const int rows_shown = pc.crtc.start_address / 80 + 25 + (pc.crtc.preset_row_scan > 0 ? 1 : 0);
  if (rows_shown > 100) fuzz_fail("the display reaches past the info page's last row");
  const uint8_t* page = image_info_page.cells;
  if (std::memcmp(pc.text_memory + 4000, page + 4000, page_bytes - 4000) != 0)
    fuzz_fail("the info page's rows 26..100 changed");
  if (std::memcmp(pc.text_memory, page, 4000) == 0) return;
  for (int cell = 0; cell < 2000; ++cell)
    if (pc.text_memory[cell * 2] != ' ' || pc.text_memory[cell * 2 + 1] != 0x07)
      fuzz_fail("rows 1..25 neither the info page nor blank");
  if (pc.crtc.start_address != 0 || pc.crtc.preset_row_scan != 0)
    fuzz_fail("a mode set that kept the display start");
}

void on_start() { watch = Watch{}; }

void on_frame() {
  if (pc.cursor_column < 1 || pc.cursor_column > 80 || pc.cursor_row < 1 || pc.cursor_row > 25)
    fuzz_fail("the cursor off the screen");
  if (run_record.screen_count() == 0) return;
  if (run_record.screen_count() != watch.screen_count) new_showing();
  if (named("info_page")) {
    check_info_page();
    return;
  }
  if (pc.crtc.start_address != 0 || pc.crtc.preset_row_scan != 0)
    fuzz_fail("the display moved off a screen");
  if (named("form")) check_form();
  if (is_title()) check_title();
  if (watch.image != nullptr && pc.scrolls == watch.scrolls)
    fuzz_expect_image(watch.image->cells, watch.any_change, watch.colour_change);
}

KString kstring_of(const std::string& s) {
  KString k;
  for (const char c : s) kstr_append(k, static_cast<uint8_t>(c));
  return k;
}

std::string host_name_of(const KString& name) {
  char host[1024];
  if (!host_file_name(name.chars, name.length, host, sizeof host))
    fuzz_fail("a name with no host name");
  return host;
}

// A name that could leave the directory, or that would be hidden, goes to the fallback.
bool usable(const KString& name) {
  return !kstr_contains(name, ':') && !kstr_contains(name, '\\') && !kstr_contains(name, '/') &&
         !(name.length > 0 && name.chars[0] == '.');
}

void on_end(const RunResult& result) {
  if (fuzz_expect_ordinary_end(result) && (!named("exit") || menu_item != 4))
    fuzz_fail("an end that is not the exit sequence's");

  if (kstr_contains(application_file_name, '/') || kstr_contains(text_file_name(), '/'))
    fuzz_fail("a file name with a directory in it");
  const std::vector<std::string> files = fuzz_folder_entries(".");
  if (watch.saved != !files.empty())
    fuzz_fail(watch.saved ? "a save that left no file" : "a file with no save");
  for (const std::string& name : files) {
    std::string bytes;
    if (!fuzz_read_file(name, &bytes)) fuzz_fail("not a plain file: " + name);
    const ReportReading reading = read_report(bytes, ReportKind::application, fuzz_date_digits);
    if (!reading.error.empty()) fuzz_fail(name + ": " + reading.error);
    const std::string* abbreviation = report_value(reading, ".abbreviation.:\x1b[36m");
    KString own = kstring_of(*abbreviation);
    kstr_append(own, "-apply.kwz");
    const bool own_name = name == host_name_of(own);
    const bool fallback = name == "xx-apply.kwz" && !usable(own);
    if (!own_name && !fallback)
      fuzz_fail("the file " + name + " is named after neither its abbreviation nor the fallback");
  }
}

const Program appform_program{"appform", appform_main, appform_reset};
const FuzzChecks checks{on_start, on_frame, on_end};

}  // namespace

void fuzz_one_input(const uint8_t* data, size_t size) {
  fuzz_run_program(appform_program, fuzz_key_script(data, size), checks);
}
