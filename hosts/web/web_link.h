// One visitor's WebSocket as a session process holds it: the connected socket the server
// handed over, the upgrade answered here, messages read as they come and written from a
// queue, all without ever blocking the program: run_until sleeps until something happens on
// the socket, a signal arrives or the deadline passes. No Boost type shows outside this pair.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class WebLink {
 public:
  class Events {
   public:
    virtual ~Events() = default;
    virtual void message(const uint8_t* data, size_t n) = 0;
  };

  WebLink();
  ~WebLink();
  WebLink(const WebLink&) = delete;
  WebLink& operator=(const WebLink&) = delete;

  // Takes the socket fd, whose upgrade request carried key, and answers the upgrade within a
  // few seconds. False with a message when the visitor is already gone or the key is bad.
  bool accept(int fd, const std::string& key, Events* events, std::string* error);
  // Queues a binary message. Nothing is queued once the link is closed.
  void send(std::string message);
  // Bytes queued and not yet taken by the socket.
  size_t queued_bytes() const;
  // Microseconds since the socket last took a message while one waited (0 when none waits).
  int64_t stalled_us() const;
  // Sleeps until a message arrives, a write completes, the link closes, SIGTERM, SIGHUP or
  // SIGINT comes, or deadline_us (CLOCK_MONOTONIC) passes; runs what is due.
  void run_until(int64_t deadline_us);
  bool open() const;
  // The link closed because the visitor no longer answered (nothing read, no pong, for the
  // silence limit, or nothing taken until the queue was full): a client that stopped reading,
  // or a line that is gone without a word.
  bool unanswered() const;
  // The signal that came, or 0.
  int signal_seen() const;
  // Sends what is queued and a close frame, waiting at most timeout_ms, then lets go.
  void close(int timeout_ms);
  // The visitor's address, as the socket's peer.
  std::string peer() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

