// The keys file: opened without waiting (a FIFO would block the open), looked at before a
// byte is read, and read no further than the limit and one byte, so that a file that grows
// while it is read is refused too.
#include "launch/keys_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string too_large() {
  return std::string("is larger than ") + keys_file_limit_text + ", the most a key script may be";
}

std::string unreadable(int error) { return std::string("cannot be read: ") + std::strerror(error); }

// The file's bytes, up to the limit; false with the reason.
bool read_regular(int fd, std::string* text, std::string* why) {
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    *why = unreadable(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = "is a directory, not a file of keys";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "is not a regular file";
    return false;
  }
  if (st.st_size > keys_file_limit_bytes) {
    *why = too_large();
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = unreadable(errno);
      return false;
    }
    if (static_cast<int64_t>(text->size()) + n > keys_file_limit_bytes) {
      *why = too_large();
      return false;
    }
    text->append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

bool read_keys_file(const std::string& path, std::string* text, std::string* why) {
  text->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *why = unreadable(errno);
    return false;
  }
  const bool ok = read_regular(fd, text, why);
  close(fd);
  if (!ok) text->clear();
  return ok;
}
