// The text-file handle over the platform's file services. A test of the error state follows
// every operation; a failure goes to the run-time error stop, which gives the host back
// before it prints, and the file is left as far as it got.
#include "forms/text_file.h"

#include "machine/file.h"
#include "machine/runtime_error.h"

namespace {

struct TextFile {
  KString name;
  HostFile host;
};

TextFile text_file;
HostFile byte_file;  // the plain byte file through which the size is read

void check(int error, CodeLocation at) {
  if (error != 0) runtime_error_stop(error, at.segment, at.offset);
}

// A handle left open by a run that a run-time error ended is let go before the next creation,
// as the run-time library closes a file variable that is created again.
void let_go_of_open_file() { host_file_release(&text_file.host); }

}  // namespace

void line_append(FileLine& line, uint8_t byte) {
  if (line.length < file_line_capacity) line.bytes[line.length++] = byte;
}

void line_append(FileLine& line, const char* text) {
  for (; *text != 0; ++text) line_append(line, static_cast<uint8_t>(*text));
}

void line_append(FileLine& line, const KString& text) {
  for (int i = 0; i < text.length; ++i) line_append(line, text.chars[i]);
}

void assign_text_file(const KString& name) { text_file.name = name; }

const KString& text_file_name() { return text_file.name; }

int try_rewrite_text_file() {
  let_go_of_open_file();
  return host_file_create(&text_file.host, text_file.name.chars, text_file.name.length);
}

void rewrite_text_file(CodeLocation at) { check(try_rewrite_text_file(), at); }

void write_text_file_line(const FileLine& line, CodeLocation at) {
  FileLine whole = line;
  line_append(whole, uint8_t{13});
  line_append(whole, uint8_t{10});
  write_text_file(whole, at);
}

void write_text_file(const FileLine& bytes, CodeLocation at) {
  check(host_file_write(&text_file.host, bytes.bytes, static_cast<size_t>(bytes.length)), at);
}

void close_text_file(CodeLocation at) { check(host_file_close(&text_file.host), at); }

void append_text_file(CodeLocation at) {
  let_go_of_open_file();
  check(host_file_open_append(&text_file.host, text_file.name.chars, text_file.name.length), at);
}

int32_t text_file_size(CodeLocation open_at, CodeLocation size_at, CodeLocation close_at) {
  host_file_release(&byte_file);  // left open by a stop
  check(host_file_open_read(&byte_file, text_file.name.chars, text_file.name.length), open_at);
  int32_t size = 0;
  check(host_file_size(&byte_file, &size), size_at);
  check(host_file_close(&byte_file), close_at);
  return size;
}

bool name_leaves_directory(const KString& name) {
  return kstr_contains(name, ':') || kstr_contains(name, '\\') || kstr_contains(name, '/');
}
