// The report lines. The colour sequences are the three an ANSI viewer of the boards knows:
// bright green for headings, cyan for answers, and the reset that ends every coloured line,
// so no line leaves a colour switched on.
#include "forms/report_lines.h"

const char* const label_close = "\x1b[0m:.";

// 41 horizontal lines (196), 15 middle dots (250) and 21 hyphens, in this order.
const char* const separator_text =
    "\xC4\xC4\xFA\xC4-\xC4\xC4\xC4\xFA-\xC4\xC4\xFA\xC4\xC4\xC4\xC4--\xFA\xC4\xFA-\xC4\xC4\xC4"
    "\xFA\xC4-\xC4\xC4\xFA\xC4-\xC4-\xC4\xC4\xFA\xC4\xFA\xC4-\xFA-\xC4\xC4\xC4-\xFA\xC4-\xC4-"
    "\xFA-\xC4\xC4--\xC4\xC4\xC4\xFA--\xC4\xFA\xC4\xC4-\xC4-\xFA\xC4\xC4-";

namespace {

const char* const bright_green = "\x1b[1;32m";
const char* const colour_reset = "\x1b[0m";

}  // namespace

void write_header_line(const char* title_word, CodeLocation at) {
  FileLine line;
  line_append(line, ".. .:");
  line_append(line, bright_green);
  line_append(line, title_word);
  line_append(line, colour_reset);
  line_append(line, ":.  .");
  write_text_file_line(line, at);
}

void write_separator_line(CodeLocation at) {
  FileLine line;
  line_append(line, separator_text);
  write_text_file_line(line, at);
}

void write_section_header_line(const char* section_word, CodeLocation at) {
  FileLine line;
  line_append(line, "%");
  line_append(line, bright_green);
  line_append(line, section_word);
  line_append(line, colour_reset);
  line_append(line, "!");
  line_append(line, bright_green);
  line_append(line, "information");
  line_append(line, colour_reset);
  line_append(line, "%");
  write_text_file_line(line, at);
}

void write_label_line(const char* label, const KString& value, const char* closing, CodeLocation at) {
  FileLine line;
  line_append(line, label);
  line_append(line, value);
  line_append(line, closing);
  write_text_file_line(line, at);
}

void write_trailer_line(const char* text, CodeLocation at) {
  FileLine line;
  line_append(line, text);
  write_text_file_line(line, at);
}

void write_empty_line(CodeLocation at) { write_text_file_line(FileLine{}, at); }

void write_section_start(const ReportLineSites& sites, int first_line, const char* section_word) {
  write_separator_line(report_line_at(sites, first_line));
  write_section_header_line(section_word, report_line_at(sites, first_line + 1));
  write_separator_line(report_line_at(sites, first_line + 2));
}
