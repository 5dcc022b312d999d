// A caller without a client program: the other end of a socket door's line held by the test
// itself, for what no client does on purpose (stop reading, send hostile bytes, leave with a
// reset). What the door sends is read on a thread, its telnet commands taken out, and shown on
// an ANSI-BBS virtual terminal.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "machine/cp437.h"
#include "tests/virtual_terminal.h"

class RawCaller {
 public:
  explicit RawCaller(int fd) : fd_(fd) {}
  RawCaller(const RawCaller&) = delete;
  RawCaller& operator=(const RawCaller&) = delete;
  ~RawCaller() {
    stop_reading();
    if (fd_ >= 0) close(fd_);
  }

  void start_reading() {
    reading_ = true;
    thread_ = std::thread([this] { read_loop(); });
  }
  // The thread stops; what the door sends then stays in the socket.
  void stop_reading() {
    reading_ = false;
    if (thread_.joinable()) thread_.join();
  }
  void send_bytes(const std::string& bytes) { (void)!send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Leaves with a reset instead of an orderly close.
  void reset() {
    stop_reading();
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd_);
    fd_ = -1;
  }
  void hang_up() {
    stop_reading();
    close(fd_);
    fd_ = -1;
  }

  bool wait_for_text(const std::string& utf8, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (screen_text().find(utf8) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::string screen_text() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (int row = 0; row < 25; ++row) all += vt_.row_text(row) + "\n";
    return all;
  }
  size_t bytes_read() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  // True once the door closed its end.
  bool closed() const { return closed_; }

 private:
  void read_loop() {
    while (reading_ && !closed_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[8192];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_ += static_cast<size_t>(n);
      vt_.feed(shown(buf, static_cast<size_t>(n)));
    }
  }

  // The telnet commands out, code page 437 glyphs as UTF-8 for the virtual terminal.
  std::string shown(const char* buf, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      const auto b = static_cast<uint8_t>(buf[i]);
      switch (state_) {
        case 0:
          if (b == 255) state_ = 1;
          else put(b, &out);
          continue;
        case 1:
          if (b == 255) {
            put(b, &out);
            state_ = 0;
          } else if (b >= 251) {
            state_ = 2;
          } else {
            state_ = b == 250 ? 3 : 0;
          }
          continue;
        case 2: state_ = 0; continue;
        case 3: if (b == 255) state_ = 4; continue;
        default: state_ = b == 240 ? 0 : 3; continue;
      }
    }
    return out;
  }
  static void put(uint8_t b, std::string* out) {
    if (b < 0x80) {
      out->push_back(static_cast<char>(b));
      return;
    }
    char u[4];
    out->append(u, utf8_encode(cp437_to_unicode(b), u));
  }

  int fd_;
  int state_ = 0;
  std::atomic<bool> reading_{false};
  std::atomic<bool> closed_{false};
  std::thread thread_;
  std::mutex mutex_;
  size_t bytes_ = 0;
  VirtualTerminal vt_;
};
