// The DOS file services the programs use, on the host's file system: create or truncate,
// write, close, open for reading the size, open for appending. Every operation returns its
// error at once, as a DOS/Pascal run-time error number (0 = done), so a caller can test it
// right after the call. Names are code page 437 byte strings; they reach the host as UTF-8
// through the same glyph table as the screen, so no control character ever ends up in a name.
#pragma once
#include <cstddef>
#include <cstdint>

// The DOS/Pascal run-time error numbers that a file operation can give.
constexpr int dos_file_not_found = 2;
constexpr int dos_path_not_found = 3;
constexpr int dos_too_many_open_files = 4;
constexpr int dos_access_denied = 5;
constexpr int dos_disk_write_error = 101;
constexpr int dos_write_protected = 150;
constexpr int dos_device_write_fault = 160;

struct HostFile {
  int descriptor = -1;  // -1 while nothing is open
};

// Creates the file, or empties an existing one, for writing (mode 0666 less the umask).
int host_file_create(HostFile* file, const uint8_t* name, int length);
// Opens an existing file for reading (its size is then read with host_file_size).
int host_file_open_read(HostFile* file, const uint8_t* name, int length);
// Opens an existing file for writing at its end.
int host_file_open_append(HostFile* file, const uint8_t* name, int length);
// Hands the bytes to the file system in one go (retried after an interruption or a short
// write), so that a full disk shows at the write that met it.
int host_file_write(HostFile* file, const uint8_t* bytes, size_t count);
int host_file_size(HostFile* file, int32_t* size);
int host_file_close(HostFile* file);
// Lets go of a file that a stopped run left open: not an operation of the program, so it is
// neither counted nor reported.
void host_file_release(HostFile* file);

// The run-time error number of a host error (an errno value).
int dos_error_of(int host_errno);

// The host name of a code page 437 name, as UTF-8 into out (at most out_size - 1 bytes and a
// terminating 0); false when it does not fit.
bool host_file_name(const uint8_t* name, int length, char* out, size_t out_size);

// The seam for tests: the n-th file operation from now (1 = the next one) fails with the host
// error host_errno, before it touches the file system. Several faults can be armed at once.
void file_fault_at(int operation, int host_errno);
void file_faults_clear();  // disarms every fault and counts from 0 again
int file_operations();     // operations since the last file_faults_clear
