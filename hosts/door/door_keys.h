// The caller's keys: the data bytes of the line decoded into PC keystrokes (the sequences
// ANSI-BBS and xterm-like terminals send for arrows and function keys, code page 437 for the
// rest, an Esc alone after a short pause), kept in a queue of the host's own, and moved into
// the PC's keyboard buffer as the program takes keys out of it. A paste of a whole answer so
// arrives whole; only when the host's queue is full does a key drop (with the bell).
#pragma once
#include <cstddef>
#include <cstdint>

#include "hosts/terminal/terminal_keys.h"
#include "machine/pc.h"

constexpr int door_key_queue_capacity = 4096;
constexpr int64_t no_deadline = INT64_MAX;

class DoorKeys {
 public:
  DoorKeys();

  // Data bytes from the caller at time now_us of the run. Returns the keystrokes decoded.
  int push(const char* bytes, size_t n, int64_t now_us);
  // When the bytes so far end in what may begin a sequence (an Esc alone), the time at which
  // they are taken as they stand; no_deadline otherwise.
  int64_t esc_deadline() const { return esc_deadline_us_; }
  // The deadline has passed: what waits is taken as keys. Returns the keystrokes decoded.
  int take_waiting();

  // Moves queued keys into the PC's keyboard buffer while it has room.
  void feed_pc();
  int queued() const { return count_; }
  int dropped() const { return dropped_; }

 private:
  int take_all(bool after_wait);
  void queue(Keystroke key, bool is_break);

  TerminalKeys decoder_;
  struct Queued {
    Keystroke key;
    bool is_break;
  };
  Queued keys_[door_key_queue_capacity];
  int head_ = 0, count_ = 0;
  int dropped_ = 0;
  int64_t esc_deadline_us_ = no_deadline;
};
