// The application file: the answers as a report file named after the applicant's
// abbreviation, then a metadata tail in the style of a SAUCE record with a title, the date and
// the size of the text. Empty answers that the file must not show empty get their defaults in
// place. The text and the tail go out on one open file, which reaches its name whole at the
// close; the size in the tail is that of the text written before it. Every file operation but
// the first creation stops the program when it fails, each at its own location, so a report of
// the failure names the line that met it.
#include "appform/application_file.h"
#include "appform/application_form.h"
#include "appform/appform.h"
#include "console/console.h"
#include "forms/report_lines.h"
#include "forms/text_file.h"
#include "machine/record.h"

KString application_file_name;

namespace {

// Where the writer's file operations stand in the program, as a run-time error names them.
constexpr uint16_t writer_segment = 0x0001;
constexpr CodeLocation fallback_creation_at{writer_segment, 0x0A14};
constexpr CodeLocation size_read_at{writer_segment, 0x0E6A};
constexpr CodeLocation tail_record_at{writer_segment, 0x0EE0};
constexpr CodeLocation tail_fields_at{writer_segment, 0x0F4A};
constexpr CodeLocation tail_close_at{writer_segment, 0x0F6E};

// Line n of the file is written by its own statement.
constexpr ReportLineSites line_sites{writer_segment, 0x0B00, 0x12};
constexpr CodeLocation line_at(int n) { return report_line_at(line_sites, n); }

const char* const fallback_name = "xx-apply.kwz";

struct LabelLine {
  int line;
  const char* label;
  KString ApplicationAnswers::*answer;
};

const LabelLine general_lines[] = {
    {5, ".handle.:\x1b[36m", &ApplicationAnswers::handle},
    {6, ".abbreviation.:\x1b[36m", &ApplicationAnswers::abbreviation},
    {7, ".name.:\x1b[36m", &ApplicationAnswers::real_name},
    {8, ".street.:\x1b[36m", &ApplicationAnswers::street},
    {9, ".state.:\x1b[36m", &ApplicationAnswers::zip_and_state},
    {10, ".country.:\x1b[36m", &ApplicationAnswers::country},
    {11, ".phonenumber.:\x1b[36m", &ApplicationAnswers::phone_number},
    {12, ".age.:\x1b[36m", &ApplicationAnswers::age},
    {13, ".sex.:\x1b[36m", &ApplicationAnswers::sex},
};

// The roles take "o" (not applied for) when left empty.
const LabelLine role_lines[] = {
    {17, ".artist.:\x1b[36m", &ApplicationAnswers::artist},
    {18, ".coder.:\x1b[36m", &ApplicationAnswers::coder},
    {19, ".writer.:\x1b[36m", &ApplicationAnswers::writer},
    {20, ".vga.artizt.:\x1b[36m", &ApplicationAnswers::vga_artist},
    {21, ".diztside.:\x1b[36m", &ApplicationAnswers::diztside},
    {22, ".headquarter.:\x1b[36m", &ApplicationAnswers::headquarter},
};

const LabelLine modem_lines[] = {
    {26, ".modemspeed.:\x1b[36m", &ApplicationAnswers::modem_speed},
    {27, ".yearz.of.bbsing.:\x1b[36m", &ApplicationAnswers::years_of_bbsing},
    {28, ".are.you.zyzking.somewhere.:\x1b[36m", &ApplicationAnswers::has_board},
};

// Written only for an applicant with a board.
const LabelLine board_lines[] = {
    {29, ".boardnamed.:\x1b[36m", &ApplicationAnswers::board_name},
    {30, ".boardnumber.:\x1b[36m", &ApplicationAnswers::board_number},
};

// The references close without the colon.
const LabelLine reference_lines[] = {
    {31, ".board.reference%1%\x1b[36m", &ApplicationAnswers::board_reference_1},
    {32, ".board.reference%2%\x1b[36m", &ApplicationAnswers::board_reference_2},
    {33, ".board.reference%3%\x1b[36m", &ApplicationAnswers::board_reference_3},
};
const char* const reference_close = "\x1b[0m.";

template <int n>
void write_labels(const LabelLine (&lines)[n], const char* closing) {
  for (const LabelLine& l : lines)
    write_label_line(l.label, application_answers.*l.answer, closing, line_at(l.line));
}

// A name that would leave the current directory, or that the file system would hide or DOS
// refuse (a leading dot: an abbreviation typed with a leading space), is not used.
bool name_usable(const KString& name) {
  return !name_leaves_directory(name) && !(name.length > 0 && name.chars[0] == '.');
}

void create_application_file() {
  application_file_name = application_answers.abbreviation;
  kstr_append(application_file_name, "-apply.kwz");
  if (name_usable(application_file_name)) {
    assign_text_file(application_file_name);
    if (try_rewrite_text_file() == 0) return;
  }
  application_file_name = kstr(fallback_name);
  assign_text_file(application_file_name);
  rewrite_text_file(fallback_creation_at);
}

void append_decimal(FileLine& line, int32_t value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) line_append(line, static_cast<uint8_t>(digits[--n]));
}

void append_blanks(FileLine& line, int count) {
  for (int i = 0; i < count; ++i) line_append(line, uint8_t{' '});
}

void default_if_empty(KString& answer, const char* value) {
  if (answer.length == 0) answer = kstr(value);
}

}  // namespace

void append_metadata_tail() {
  const int32_t text_size = text_file_size(size_read_at);
  uint16_t year, month, day, day_of_week;
  get_date(&year, &month, &day, &day_of_week);
  const char* day_prefix = day < 10 ? "0" : "";
  const char* month_prefix = month < 10 ? "0" : "";

  FileLine record;
  line_append(record, "\x1b[0m");
  line_append(record, uint8_t{26});
  line_append(record, "SAUCE00.pleaz%pleaz%i%wanna%apply.");
  append_blanks(record, 39);
  write_text_file(record, tail_record_at);

  FileLine fields;
  append_blanks(fields, 9);
  append_decimal(fields, year);
  line_append(fields, month_prefix);
  append_decimal(fields, month);
  line_append(fields, day_prefix);
  append_decimal(fields, day);
  append_decimal(fields, text_size);
  line_append(fields, uint8_t{1});
  line_append(fields, uint8_t{1});
  line_append(fields, "\r\n");
  write_text_file(fields, tail_fields_at);
  close_text_file(tail_close_at);
}

void write_application_file() {
  default_if_empty(application_answers.abbreviation, "XX");
  create_application_file();

  write_header_line("kwzapplicationform", line_at(1));
  write_section_start(line_sites, 2, "general");
  write_labels(general_lines, label_close);

  write_section_start(line_sites, 14, "apply");
  for (const LabelLine& l : role_lines) default_if_empty(application_answers.*l.answer, "o");
  write_labels(role_lines, label_close);

  write_section_start(line_sites, 23, "modem");
  write_labels(modem_lines, label_close);
  if (kstr_equals(application_answers.has_board, "yep")) write_labels(board_lines, label_close);
  write_labels(reference_lines, reference_close);
  write_separator_line(line_at(34));
  write_trailer_line(".thiz.file.was.made.by.the.zedizevazudovudedoze.1.2.done.by.grelkin.vexlor.",
                     line_at(35));
  append_metadata_tail();
  record_saved_file(text_file_name().chars, text_file_name().length);
}
