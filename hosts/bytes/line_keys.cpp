// The line's queue: a ring of keystrokes between the decoder and the PC's keyboard buffer.
#include "hosts/bytes/line_keys.h"

void LineKeys::take_bytes(const char* bytes, size_t n, int64_t now_us) {
  Keystroke decoded[256];  // a byte ends at most one key
  for (size_t done = 0; done < n;) {
    const size_t part = n - done < sizeof decoded / sizeof decoded[0]
                            ? n - done
                            : sizeof decoded / sizeof decoded[0];
    queue(decoded, decoder_.push(bytes + done, part, now_us, decoded));
    done += part;
  }
}

void LineKeys::expire(int64_t now_us) {
  Keystroke k{};
  queue(&k, decoder_.expire(now_us, &k));
}

void LineKeys::fill_keyboard() {
  while (count_ > 0 && pc.keyboard_count < keyboard_capacity) {
    deliver_key(keys_[head_]);
    head_ = (head_ + 1) % capacity;
    --count_;
  }
}

void LineKeys::queue(const Keystroke* keys, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (count_ == capacity) {
      drop_key();
      continue;
    }
    keys_[(head_ + count_) % capacity] = keys[i];
    ++count_;
  }
}
