// The lines a report file is made of: the header, the separator, a section's header, a label
// with its answer, the trailer, and an empty line. Each is built in place and written with one
// write followed by its test; lines end in CR LF and code page 437 bytes go out as they are.
#pragma once

#include <cstdint>

#include "console/kstring.h"
#include "forms/text_file.h"

// The closing literal of an ordinary label line: the colour back to the default, then ":.".
extern const char* const label_close;

// Where a writer's lines stand in the program, as a run-time error names them: line n of the
// file is written by its own statement, at first_offset + n * step in the writer's segment.
struct ReportLineSites {
  uint16_t segment;
  uint16_t first_offset;
  uint16_t step;
};
constexpr CodeLocation report_line_at(const ReportLineSites& sites, int n) {
  return CodeLocation{sites.segment, static_cast<uint16_t>(sites.first_offset + n * sites.step)};
}

// ".. .:" + the title word in bright green + ":.  ."
void write_header_line(const char* title_word, CodeLocation at);
// The same 77 characters of line drawing in every file and every place.
void write_separator_line(CodeLocation at);
// "%" + the section word + "!information%", the words in bright green.
void write_section_header_line(const char* section_word, CodeLocation at);
// The label literal (it switches to cyan), the answer byte for byte, the closing literal.
void write_label_line(const char* label, const KString& value, const char* closing, CodeLocation at);
// The last text line, naming the generator.
void write_trailer_line(const char* text, CodeLocation at);
// Just CR LF.
void write_empty_line(CodeLocation at);

// The start of a section, lines first_line to first_line + 2: a separator, the section's
// header, a separator.
void write_section_start(const ReportLineSites& sites, int first_line, const char* section_word);

// The separator's bytes (77 of them), for the writers' tests and readers.
extern const char* const separator_text;
