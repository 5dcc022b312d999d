// Fuzzes the telnet reader. The first byte sets the size of the pieces the rest arrives in.
// No input may crash it; cut into pieces it gives the same data and answers as whole; every
// answer is a whole option command (IAC, WILL/WONT/DO/DONT, an option), at most one for each
// request in the input; the data is never longer than the input; and data sent back out
// through telnet_send reads as the same data on a fresh line, with nothing to answer, but for
// a LF or NUL right after a CR, which reads as that CR's tail.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosts/door/telnet.h"

namespace {

struct Exchange {
  std::string data, reply;
};

Exchange feed(const uint8_t* in, size_t n, size_t piece, bool begun) {
  TelnetLine line;
  std::string hello;
  if (begun) telnet_begin(&line, &hello);
  Exchange e;
  for (size_t at = 0; at < n; at += piece) telnet_receive(&line, in + at, n - at < piece ? n - at : piece, &e.data, &e.reply);
  return e;
}

// Data as a reader takes it: a LF or NUL right after a CR is the CR's tail.
std::string without_cr_tails(const std::string& data) {
  std::string out;
  bool after_cr = false;
  for (char c : data) {
    if (after_cr && (c == '\n' || c == '\0')) {
      after_cr = false;
      continue;
    }
    after_cr = c == '\r';
    out.push_back(c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 16;
  const uint8_t* in = data + 1;
  const size_t n = size - 1;
  const Exchange whole = feed(in, n, n == 0 ? 1 : n, true);
  const Exchange cut = feed(in, n, piece, true);
  if (whole.data != cut.data || whole.reply != cut.reply) std::abort();
  if (whole.data.size() > n) std::abort();
  if (whole.reply.size() % 3 != 0 || whole.reply.size() > n) std::abort();
  for (size_t i = 0; i < whole.reply.size(); i += 3) {
    const auto verb = static_cast<uint8_t>(whole.reply[i + 1]);
    if (static_cast<uint8_t>(whole.reply[i]) != 255 || verb < 251 || verb > 254) std::abort();
  }
  std::string out;
  telnet_send(whole.data.data(), whole.data.size(), &out);
  const Exchange back = feed(reinterpret_cast<const uint8_t*>(out.data()), out.size(), out.empty() ? 1 : out.size(), false);
  if (back.data != without_cr_tails(whole.data) || !back.reply.empty()) std::abort();
  return 0;
}
