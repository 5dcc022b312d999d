// Boost.Beast's WebSocket over the socket handed in. Beast answers the upgrade from a request
// rebuilt from the key (the server has read and checked the real one), refuses frames larger
// than a page may send, and pings a visitor who has been silent, closing the link when no
// answer comes. Reads stay posted all the time; writes go one at a time from the queue.
#include "hosts/web/web_link.h"

#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <ctime>
#include <deque>

#include "hosts/real_time/real_time.h"
#include "hosts/web/page_protocol.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

// A visitor silent this long is pinged; silent for as long again, dropped.
constexpr auto silence_limit = std::chrono::seconds(10);
constexpr auto handshake_limit = std::chrono::seconds(5);
// The most a visitor's queue holds: the host sends no frame while 64 KiB wait and drops sound
// past 16 KiB, so only a visitor who takes nothing at all for long comes here, and is let go.
constexpr size_t queue_limit = 1024 * 1024;

}  // namespace

struct WebLink::Impl {
  net::io_context io{1};
  websocket::stream<tcp::socket> ws{io};
  net::signal_set signals{io, SIGTERM, SIGHUP, SIGINT};
  net::steady_timer timer{io};
  beast::flat_buffer in;
  std::deque<std::string> queue;
  size_t queued = 0;
  bool writing = false;
  bool is_open = false;
  bool closing = false;
  bool timer_fired = true;
  bool unanswered = false;  // the visitor stopped answering pings
  int signal = 0;
  int64_t waiting_since_us = 0;  // when the message at the queue's head began to wait
  Events* events = nullptr;
  std::string peer;

  void read() {
    ws.async_read(in, [this](beast::error_code ec, size_t) {
      if (ec) {
        if (ec == beast::error::timeout) unanswered = true;
        is_open = false;
        return;
      }
      const auto data = in.cdata();
      if (events != nullptr) events->message(static_cast<const uint8_t*>(data.data()), data.size());
      in.consume(in.size());
      if (is_open) read();
    });
  }

  void write_next() {
    if (writing || queue.empty() || !is_open) return;
    writing = true;
    ws.async_write(net::buffer(queue.front()), [this](beast::error_code ec, size_t) {
      writing = false;
      queued -= queue.front().size();
      queue.pop_front();
      waiting_since_us = queue.empty() ? 0 : monotonic_us();
      if (ec) {
        is_open = false;
        return;
      }
      write_next();
    });
  }

  void wait_signal() {
    signals.async_wait([this](beast::error_code ec, int number) {
      if (ec) return;
      signal = number;
      wait_signal();
    });
  }
};

WebLink::WebLink() : impl_(new Impl) {}
WebLink::~WebLink() = default;

bool WebLink::accept(int fd, const std::string& key, Events* events, std::string* error) {
  Impl& m = *impl_;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = "the session's socket is not a socket";
    return false;
  }
  beast::error_code ec;
  m.ws.next_layer().assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
  if (ec) {
    *error = "the session's socket: " + ec.message();
    return false;
  }
  m.ws.next_layer().set_option(tcp::no_delay(true), ec);
  const tcp::endpoint remote = m.ws.next_layer().remote_endpoint(ec);
  if (!ec) m.peer = remote.address().to_string();

  http::request<http::empty_body> request{http::verb::get, "/session", 11};
  request.set(http::field::host, "session");
  request.set(http::field::upgrade, "websocket");
  request.set(http::field::connection, "Upgrade");
  request.set(http::field::sec_websocket_key, key);
  request.set(http::field::sec_websocket_version, "13");

  websocket::stream_base::timeout limits{};
  limits.handshake_timeout = handshake_limit;
  limits.idle_timeout = silence_limit;
  limits.keep_alive_pings = true;
  m.ws.set_option(limits);
  m.ws.read_message_max(visitor_message_max_bytes);
  m.ws.binary(true);
  m.ws.auto_fragment(false);
  // A visitor's close frame ends the session at once; Beast's answer and the wait for the
  // visitor's end of the TCP connection need not hold it up.
  m.ws.control_callback([&m](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close) m.is_open = false;
  });

  bool done = false;
  beast::error_code result;
  m.ws.async_accept(request, [&](beast::error_code e) {
    done = true;
    result = e;
  });
  while (!done && m.io.run_one() > 0) {
  }
  if (!done || result) {
    *error = "the visitor's upgrade failed: " + (result ? result.message() : std::string("no answer"));
    return false;
  }
  m.is_open = true;
  m.events = events;
  m.read();
  m.wait_signal();
  return true;
}

void WebLink::send(std::string message) {
  Impl& m = *impl_;
  if (!m.is_open || m.closing) return;
  if (m.queued + message.size() > queue_limit) {
    m.unanswered = true;
    m.is_open = false;
    return;
  }
  if (m.queue.empty()) m.waiting_since_us = monotonic_us();
  m.queued += message.size();
  m.queue.push_back(std::move(message));
  m.write_next();
}

size_t WebLink::queued_bytes() const { return impl_->queued; }

int64_t WebLink::stalled_us() const {
  return impl_->waiting_since_us == 0 ? 0 : monotonic_us() - impl_->waiting_since_us;
}

void WebLink::run_until(int64_t deadline_us) {
  Impl& m = *impl_;
  m.io.restart();
  // What is ready already runs first; then one sleep at most, then what that woke.
  m.io.poll();
  if (!m.is_open || m.signal != 0) return;
  const int64_t left_us = deadline_us - monotonic_us();
  if (left_us > 0) {
    m.timer_fired = false;
    m.timer.expires_after(std::chrono::microseconds(left_us));
    m.timer.async_wait([&m](beast::error_code) { m.timer_fired = true; });
    m.io.run_one();
    // A timer cancelled has its handler run now, not in a later turn.
    if (!m.timer_fired) m.timer.cancel();
    m.io.poll();
    while (!m.timer_fired && m.io.run_one() > 0) {
    }
  }
}

bool WebLink::open() const { return impl_->is_open; }
int WebLink::signal_seen() const { return impl_->signal; }
bool WebLink::unanswered() const { return impl_->unanswered; }
std::string WebLink::peer() const { return impl_->peer; }

void WebLink::close(int timeout_ms) {
  Impl& m = *impl_;
  if (!m.is_open) return;
  const int64_t deadline = monotonic_us() + static_cast<int64_t>(timeout_ms) * 1000;
  while (m.is_open && !m.queue.empty() && monotonic_us() < deadline) run_until(deadline);
  if (m.is_open) {
    m.closing = true;
    bool closed = false;
    m.ws.async_close(websocket::close_code::normal, [&closed](beast::error_code) { closed = true; });
    while (!closed && monotonic_us() < deadline) run_until(deadline);
  }
  m.is_open = false;
  beast::error_code ec;
  m.ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  m.ws.next_layer().close(ec);
}
