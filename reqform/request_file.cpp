// The request file: the answers as a report file named after the handle with ".req", or
// "canttype.req" when that name cannot be used or created. Empty answers get their defaults
// in place before their line is written, the boxes become "yep" or "nopez", and the writer's
// and the coder's lines stand only where the form asked for those fields. Every operation but
// the first creation stops the program when it fails, each at its own location.
#include "forms/report_lines.h"
#include "forms/text_file.h"
#include "machine/record.h"
#include "reqform/reqform.h"

namespace {

// Where the writer's file operations stand in the program, as a run-time error names them.
constexpr uint16_t writer_segment = 0x0001;
constexpr CodeLocation fallback_creation_at{writer_segment, 0x0612};
constexpr CodeLocation close_at{writer_segment, 0x0A9E};

// Line n of the file is written by its own statement.
constexpr ReportLineSites line_sites{writer_segment, 0x0680, 0x16};
constexpr CodeLocation line_at(int n) { return report_line_at(line_sites, n); }

const char* const fallback_name = "canttype.req";
const char* const name_extension = ".req";
constexpr int name_extension_length = 4;
constexpr int dot_free_characters = 8;

struct LabelLine {
  int line;
  const char* label;
  KString* answer;
  const char* default_value;
};

// In the file the voice number comes before the board, unlike on the screen.
const LabelLine general_lines[] = {
    {5, ".handle.:\x1b[36m", &request_answers.handle, "pleaz.suck.my.clit"},
    {6, ".phonenumber.:\x1b[36m", &request_answers.phone_number, "no.number"},
    {7, ".board!name.:\x1b[36m", &request_answers.board_name, "no.board"},
    {8, ".board!number.:\x1b[36m", &request_answers.board_number, "no.number"},
};

const LabelLine box_lines[] = {
    {13, ".anzi!logo.:\x1b[36m", &request_answers.logo, nullptr},
    {14, ".anzi!drawing.:\x1b[36m", &request_answers.drawing, nullptr},
    {15, ".anzi!lit.:\x1b[36m", &request_answers.lit, nullptr},
    {16, ".anzi!ascii.:\x1b[36m", &request_answers.ascii, nullptr},
};

const LabelLine sort_line{12, ".anzi!sort.:\x1b[36m", &request_answers.anzi_sort, "i.am.stupid"};
const LabelLine length_line{17, ".anzi!length.:\x1b[36m", &request_answers.anzi_length, "666"};
const LabelLine artist_line{18, ".anzi!artist.:\x1b[36m", &request_answers.artist, "piet.snot"};
const LabelLine writer_line{19, ".anzi!writer.:\x1b[36m", &request_answers.writer, "piet.snot"};
const LabelLine coder_line{20, ".anzi!coder.:\x1b[36m", &request_answers.coder, "piet.snot"};
const char* const length_close = "\x1b[0m:.linez.";

constexpr int first_comment_line = 24;
const char* const comment_labels[comment_count] = {
    ".comment!1.:\x1b[36m",  ".comment!2.:\x1b[36m",  ".comment!3.:\x1b[36m",
    ".comment!4.:\x1b[36m",  ".comment!5.:\x1b[36m",  ".comment!6.:\x1b[36m",
    ".comment!7.:\x1b[36m",  ".comment!8.:\x1b[36m",  ".comment!9.:\x1b[36m",
    ".comment!10.:\x1b[36m", ".comment!11.:\x1b[36m", ".comment!12.:\x1b[36m",
};

void default_if_empty(const LabelLine& l) {
  if (l.default_value != nullptr && l.answer->length == 0) *l.answer = kstr(l.default_value);
}

void write_label(const LabelLine& l, const char* closing = label_close) {
  write_label_line(l.label, *l.answer, closing, line_at(l.line));
}

// A name that would leave the current directory is not tried, and neither is a name with
// nothing before its extension (a handle of blanks only turns into dots, which all go): DOS
// refuses it, and on Linux it would be a hidden ".req".
bool name_usable(const KString& name) {
  return !name_leaves_directory(name) && name.length > name_extension_length;
}

void create_request_file() {
  const KString name = request_file_name_of(request_answers.handle);
  if (name_usable(name)) {
    assign_text_file(name);
    if (try_rewrite_text_file() == 0) return;
  }
  assign_text_file(kstr(fallback_name));
  rewrite_text_file(fallback_creation_at);
}

void write_comments() {
  for (KString& comment : request_answers.comments)
    if (comment.length == 0) comment = kstr("no.comment");
  for (int n = 1; n <= comment_count; ++n)
    write_label_line(comment_labels[n - 1], request_answers.comments[n - 1], label_close,
                     line_at(first_comment_line + n - 1));
}

}  // namespace

KString request_file_name_of(const KString& handle) {
  const KString name = handle.length == 0 ? kstr("nobody") : handle;
  KString file_name;
  int kept = 0;
  int i = 0;
  for (; i < name.length && kept < dot_free_characters; ++i) {
    if (name.chars[i] == '.') continue;
    kstr_append(file_name, name.chars[i]);
    ++kept;
  }
  for (; i < name.length; ++i) kstr_append(file_name, name.chars[i]);
  kstr_append(file_name, name_extension);
  return file_name;
}

void write_request_file() {
  create_request_file();

  write_header_line("kwzrequestform", line_at(1));
  write_section_start(line_sites, 2, "general");
  for (const LabelLine& l : general_lines) {
    default_if_empty(l);
    write_label(l);
  }

  write_section_start(line_sites, 9, "anzi");
  default_if_empty(sort_line);
  write_label(sort_line);
  for (const LabelLine& l : box_lines) *l.answer = kstr(kstr_equals(*l.answer, " ") ? "nopez" : "yep");
  for (const LabelLine& l : box_lines) write_label(l);
  default_if_empty(length_line);
  write_label(length_line, length_close);
  default_if_empty(artist_line);
  write_label(artist_line);
  if (kstr_equals(request_answers.lit, "yep")) {
    default_if_empty(writer_line);
    write_label(writer_line);
  }
  if (kstr_equals(request_answers.anzi_sort, intro_text)) {
    default_if_empty(coder_line);
    write_label(coder_line);
  }

  write_section_start(line_sites, 21, "more");
  write_comments();
  write_separator_line(line_at(36));
  write_trailer_line(".. .thiz.file.was.made.by.the.dozizurovezu.v2.done.by.grelkin.vexlor.", line_at(37));
  write_empty_line(line_at(38));
  close_text_file(close_at);
  record_saved_file(text_file_name().chars, text_file_name().length);
}
