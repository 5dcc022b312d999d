// Both drop file formats are read line by line from one buffer. A line is kept only when the
// door needs it, and the caller's password (line 14 of DOOR.SYS) is never copied anywhere: the
// buffer it passed through is wiped before the reader returns.
#include "hosts/door/drop_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The next line of bytes[0..size) from *at: without its CR LF or LF; false after the last.
bool next_line(const char* bytes, size_t size, size_t* at, const char** line, size_t* length) {
  if (*at >= size) return false;
  const char* start = bytes + *at;
  const void* lf = std::memchr(start, '\n', size - *at);
  size_t n = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - start) : size - *at;
  *at += n + (lf != nullptr ? 1 : 0);
  if (n > 0 && start[n - 1] == '\r') --n;
  *line = start;
  *length = n;
  return true;
}

std::string trimmed(const char* line, size_t length) {
  size_t begin = 0;
  while (begin < length && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (length > begin && (line[length - 1] == ' ' || line[length - 1] == '\t')) --length;
  return {line + begin, length - begin};
}

// A name as the screen can show it: control bytes dropped, at most 64 of the rest.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) continue;
    if (out.size() == 64) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// A whole decimal number 0..max; false for anything else (signs, blanks inside, overflow).
bool whole_number(const std::string& text, int64_t max, int64_t* out) {
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}

bool ends_with_name(const char* path, const char* name) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  return strcasecmp(base, name) == 0;
}

bool fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

bool parse_door32(const std::string* lines, int count, DropFile* out, std::string* error) {
  out->format = DropFormat::door32;
  int64_t v = 0;
  if (count < 1 || !whole_number(lines[0], 2, &v))
    return fail(error, "line 1 (comm type) is not 0, 1 or 2");
  out->comm = v == 0 ? CommType::local : v == 1 ? CommType::serial : CommType::telnet;
  if (out->comm == CommType::telnet) {
    if (count < 2 || !whole_number(lines[1], 1 << 20, &v))
      return fail(error, "line 2 (socket handle) is not a number");
    out->socket = static_cast<int>(v);
  }
  if (count >= 5 && !lines[4].empty()) {
    if (!whole_number(lines[4], INT32_MAX, &v)) return fail(error, "line 5 (user record) is not a number");
    out->user_record = v;
  }
  if (count >= 6) out->real_name = printable(lines[5]);
  if (count >= 7) out->alias = printable(lines[6]);
  if (out->alias.empty()) out->alias = out->real_name;
  if (count >= 9 && !lines[8].empty()) {
    if (!whole_number(lines[8], 1000000, &v)) return fail(error, "line 9 (minutes left) is not a number");
    out->seconds_left = v * 60;
  }
  if (count >= 10 && !lines[9].empty()) {
    if (!whole_number(lines[9], 99, &v)) return fail(error, "line 10 (emulation) is not a number");
    out->ansi = v != 0;
  }
  if (count >= 11 && !lines[10].empty()) {
    if (!whole_number(lines[10], 65535, &v)) return fail(error, "line 11 (node) is not a number");
    out->node = static_cast<int>(v);
  }
  return true;
}

bool parse_door_sys(const std::string* lines, int count, DropFile* out, std::string* error) {
  out->format = DropFormat::door_sys;
  const std::string& port = lines[0];
  int64_t v = 0;
  if (count < 1 || port.size() < 5 || strncasecmp(port.c_str(), "COM", 3) != 0 || port.back() != ':' ||
      !whole_number(port.substr(3, port.size() - 4), 255, &v))
    return fail(error, "line 1 (port) is not COM0: .. COMn:");
  // COM0: is a local caller on standard I/O; any other port is a serial line.
  out->comm = v == 0 ? CommType::local : CommType::serial;
  if (count >= 4 && !lines[3].empty()) {
    if (!whole_number(lines[3], 65535, &v)) return fail(error, "line 4 (node) is not a number");
    out->node = static_cast<int>(v);
  }
  if (count >= 10) out->real_name = printable(lines[9]);
  if (count >= 18 && !lines[17].empty()) {
    if (!whole_number(lines[17], 60000000, &v)) return fail(error, "line 18 (seconds left) is not a number");
    out->seconds_left = v;
  } else if (count >= 19 && !lines[18].empty()) {
    if (!whole_number(lines[18], 1000000, &v)) return fail(error, "line 19 (minutes left) is not a number");
    out->seconds_left = v * 60;
  }
  if (count >= 20 && !lines[19].empty()) {
    if (strcasecmp(lines[19].c_str(), "GR") != 0 && strcasecmp(lines[19].c_str(), "NG") != 0 &&
        strcasecmp(lines[19].c_str(), "7E") != 0)
      return fail(error, "line 20 (graphics mode) is not GR, NG or 7E");
    out->ansi = strcasecmp(lines[19].c_str(), "GR") == 0;
  }
  if (count >= 26 && !lines[25].empty()) {
    if (!whole_number(lines[25], INT32_MAX, &v)) return fail(error, "line 26 (user record) is not a number");
    out->user_record = v;
  }
  if (count >= 36) out->alias = printable(lines[35]);
  if (out->alias.empty()) out->alias = out->real_name;
  return true;
}

}  // namespace

bool parse_drop_file(const char* name, const char* bytes, size_t size, DropFile* out,
                     std::string* error) {
  *out = DropFile{};
  // Only the first lines of either format say anything; the rest are skipped as they come.
  constexpr int kept_lines = 36;
  constexpr int password_line = 14;  // DOOR.SYS: never copied
  std::string lines[kept_lines];
  int count = 0;
  size_t at = 0;
  const char* line = nullptr;
  size_t length = 0;
  bool door_sys = ends_with_name(name, "door.sys");
  const bool door32 = ends_with_name(name, "door32.sys");
  while (count < kept_lines && next_line(bytes, size, &at, &line, &length)) {
    if (count == 0 && !door32 && !door_sys) {
      // Another name: a first line "COMn:" is DOOR.SYS, anything else is read as DOOR32.SYS.
      door_sys = length >= 4 && strncasecmp(line, "COM", 3) == 0;
    }
    ++count;
    if (door_sys && count == password_line) continue;
    lines[count - 1] = trimmed(line, length);
  }
  if (count == 0) return fail(error, "the drop file is empty");
  if (!door_sys) return parse_door32(lines, count, out, error);
  return parse_door_sys(lines, count, out, error);
}

bool read_drop_file(const char* path, DropFile* out, std::string* error) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(error, std::string("cannot read the drop file '") + path + "': " + std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(error, std::string("the drop file '") + path + "' is not a regular file");
  }
  if (st.st_size > drop_file_max_bytes) {
    close(fd);
    return fail(error, std::string("the drop file '") + path + "' is larger than a drop file can be");
  }
  static char buffer[drop_file_max_bytes + 1];
  size_t size = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer + size, sizeof buffer - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      close(fd);
      explicit_bzero(buffer, size);
      return fail(error, std::string("cannot read the drop file '") + path + "': " + std::strerror(e));
    }
    if (n == 0 || size + static_cast<size_t>(n) == sizeof buffer) {
      size += static_cast<size_t>(n);
      break;
    }
    size += static_cast<size_t>(n);
  }
  close(fd);
  if (size > static_cast<size_t>(drop_file_max_bytes)) {
    explicit_bzero(buffer, size);
    return fail(error, std::string("the drop file '") + path + "' is larger than a drop file can be");
  }
  std::string why;
  const bool ok = parse_drop_file(path, buffer, size, out, &why);
  explicit_bzero(buffer, size);  // the password of a DOOR.SYS passed through here
  if (!ok) *error = std::string("the drop file '") + path + "' is malformed: " + why;
  return ok;
}
