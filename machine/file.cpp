// The file services on POSIX calls. Nothing is buffered here: a write is handed to the kernel
// before its result is looked at, so an error belongs to the operation that met it. Host
// errors become the run-time error numbers that a user of DOS saw for the same fault.
#include "machine/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/cp437.h"

namespace {

constexpr int dos_file_not_open = 103;

struct Fault {
  int operation;
  int host_errno;
};

constexpr int fault_capacity = 16;
Fault faults[fault_capacity];
int fault_count = 0;
int operations_done = 0;

// Counts the operation; the host error of a fault armed for it, or 0.
int next_operation() {
  ++operations_done;
  for (int i = 0; i < fault_count; ++i)
    if (faults[i].operation == operations_done) return faults[i].host_errno;
  return 0;
}

int open_named(HostFile* file, const uint8_t* name, int length, int flags) {
  const int injected = next_operation();
  if (injected != 0) return dos_error_of(injected);
  char host_name[1024];
  if (!host_file_name(name, length, host_name, sizeof host_name)) return dos_path_not_found;
  int fd;
  do {
    fd = ::open(host_name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return dos_error_of(errno);
  file->descriptor = fd;
  return 0;
}

}  // namespace

int dos_error_of(int host_errno) {
  switch (host_errno) {
    case 0: return 0;
    case ENOENT: return dos_file_not_found;
    case ENOTDIR: return dos_path_not_found;
    case EMFILE:
    case ENFILE: return dos_too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR: return dos_access_denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos_disk_write_error;
    case EROFS: return dos_write_protected;
    case EIO: return dos_device_write_fault;
    default: return dos_access_denied;
  }
}

bool host_file_name(const uint8_t* name, int length, char* out, size_t out_size) {
  size_t used = 0;
  for (int i = 0; i < length; ++i) {
    char bytes[4];
    const size_t n = utf8_encode(cp437_to_unicode(name[i]), bytes);
    if (used + n >= out_size) return false;
    for (size_t k = 0; k < n; ++k) out[used++] = bytes[k];
  }
  if (used >= out_size) return false;
  out[used] = 0;
  return true;
}

int host_file_create(HostFile* file, const uint8_t* name, int length) {
  return open_named(file, name, length, O_WRONLY | O_CREAT | O_TRUNC);
}

int host_file_open_read(HostFile* file, const uint8_t* name, int length) {
  return open_named(file, name, length, O_RDONLY);
}

int host_file_open_append(HostFile* file, const uint8_t* name, int length) {
  return open_named(file, name, length, O_WRONLY | O_APPEND);
}

int host_file_write(HostFile* file, const uint8_t* bytes, size_t count) {
  const int injected = next_operation();
  if (injected != 0) return dos_error_of(injected);
  if (file->descriptor < 0) return dos_file_not_open;
  while (count > 0) {
    const ssize_t n = ::write(file->descriptor, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return dos_error_of(errno);
    }
    // A write that takes nothing and reports nothing: the medium has no room for it.
    if (n == 0) return dos_disk_write_error;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

int host_file_size(HostFile* file, int32_t* size) {
  const int injected = next_operation();
  if (injected != 0) return dos_error_of(injected);
  if (file->descriptor < 0) return dos_file_not_open;
  struct stat st;
  if (::fstat(file->descriptor, &st) != 0) return dos_error_of(errno);
  *size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  return 0;
}

int host_file_close(HostFile* file) {
  const int injected = next_operation();
  if (file->descriptor < 0) return injected != 0 ? dos_error_of(injected) : dos_file_not_open;
  // The descriptor is given back even when the close reports an error (a late write error
  // shows there): Linux releases it in every case, and a retry could close another file.
  const int result = ::close(file->descriptor);
  const int close_errno = result != 0 && errno != EINTR ? errno : 0;
  file->descriptor = -1;
  if (injected != 0) return dos_error_of(injected);
  return dos_error_of(close_errno);
}

void host_file_release(HostFile* file) {
  if (file->descriptor >= 0) ::close(file->descriptor);
  file->descriptor = -1;
}

void file_fault_at(int operation, int host_errno) {
  if (fault_count < fault_capacity) faults[fault_count++] = Fault{operations_done + operation, host_errno};
}

void file_faults_clear() {
  fault_count = 0;
  operations_done = 0;
}

int file_operations() { return operations_done; }
