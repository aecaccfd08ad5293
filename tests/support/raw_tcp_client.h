#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvak::testing {

// A plain TCP client on 127.0.0.1 for tests that play a browser byte by byte: send what a
// browser would (or would not), then read the whole answer. Blocking; closed when destroyed.
class RawTcpClient {
 public:
  // Connects at once; the test fails (and later calls do nothing) when it cannot.
  explicit RawTcpClient(std::uint16_t port);
  RawTcpClient(const RawTcpClient&) = delete;
  RawTcpClient& operator=(const RawTcpClient&) = delete;
  ~RawTcpClient();

  void send(std::string_view bytes);
  // Ends the sending side: the peer reads the end of input.
  void close_sending();
  // Everything the peer sends until it closes its side ("" when it closed without a word).
  std::string read_all();
  // Closes with a reset instead of an orderly end.
  void reset();

 private:
  int fd_ = -1;
};

// Whether something on 127.0.0.1 accepts connections at `port`.
bool port_accepts(std::uint16_t port);

// GET `target` as a browser sends it, and the whole answer.
std::string raw_get(std::uint16_t port, std::string_view target);

// The status line of an HTTP answer ("HTTP/1.1 404 Not Found"), and its body after the blank line.
std::string status_line_of(std::string_view response);
std::string body_of(std::string_view response);

}  // namespace mirvak::testing
