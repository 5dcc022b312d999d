// The door's keys through the terminal host's byte decoder. The decoder's own buffer is small,
// so bytes go in a few at a time and the keys are taken out after each piece: a flood of bytes
// is decoded in order, never cut.
#include "hosts/door/door_keys.h"

#include "machine/record.h"

namespace {

constexpr size_t piece_bytes = 64;

}  // namespace

// An ANSI-BBS terminal sends code page 437 bytes, and the sequences an xterm decoder knows.
DoorKeys::DoorKeys() : decoder_("xterm", true) {}

int DoorKeys::push(const char* bytes, size_t n, int64_t now_us) {
  int decoded = 0;
  bool waiting = false;
  for (size_t at = 0; at < n; at += piece_bytes) {
    decoder_.push(bytes + at, n - at < piece_bytes ? n - at : piece_bytes);
    Keystroke k;
    bool is_break;
    while (decoder_.take(&k, &is_break, &waiting)) {
      queue(k, is_break);
      ++decoded;
    }
  }
  if (n > 0) esc_deadline_us_ = waiting ? now_us + decoder_.wait_ms() * int64_t{1000} : no_deadline;
  return decoded;
}

int DoorKeys::take_waiting() {
  esc_deadline_us_ = no_deadline;
  int decoded = 0;
  Keystroke k;
  bool is_break;
  while (decoder_.take_after_wait(&k, &is_break)) {
    queue(k, is_break);
    ++decoded;
  }
  return decoded;
}

void DoorKeys::queue(Keystroke key, bool is_break) {
  if (count_ == door_key_queue_capacity) {
    ++dropped_;
    ++run_record.keys_dropped;
    pc_bell();
    return;
  }
  keys_[(head_ + count_) % door_key_queue_capacity] = {key, is_break};
  ++count_;
}

void DoorKeys::feed_pc() {
  while (count_ > 0 && pc.keyboard_count < keyboard_capacity) {
    const Queued& q = keys_[head_];
    if (q.is_break) ++pc.break_presses;
    keyboard_push(q.key);
    head_ = (head_ + 1) % door_key_queue_capacity;
    --count_;
  }
}
