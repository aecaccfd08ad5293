/*
 * Speaks raw bytes to a server on the loopback address over one blocking socket. The descriptor
 * doubles as the state: it is -1 after a failed connect or a reset, and sending, reading and
 * closing then do nothing. raw_get() runs a whole exchange on a fresh connection, and the two text
 * helpers cut its answer apart.
 */
#include "support/raw_tcp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirvak::testing {

RawTcpClient::RawTcpClient(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return;
  }
  // A server that never answers fails the test instead of holding it for ever.
  const timeval patience{60, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}

RawTcpClient::~RawTcpClient() {
  if (fd_ >= 0) ::close(fd_);
}

void RawTcpClient::send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // would end the test program.
    const ssize_t count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "send: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void RawTcpClient::close_sending() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

std::string RawTcpClient::read_all() {
  std::string out;
  char buffer[4096];
  while (fd_ >= 0) {
    const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    // The receive timeout ends up here. It limits each wait for data, not the whole answer.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      ADD_FAILURE() << "no answer within a minute";
      break;
    }
    // Zero is the peer's orderly end; other errors, such as a reset, also end the reading and keep
    // what had arrived.
    if (count <= 0) break;
    out.append(buffer, static_cast<std::size_t>(count));
  }
  return out;
}

void RawTcpClient::reset() {
  if (fd_ < 0) return;
  // Lingering for zero seconds makes close() drop unsent data and send a reset.
  const linger abort_on_close{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  ::close(fd_);
  fd_ = -1;
}

bool port_accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool accepted =
      fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return accepted;
}

std::string raw_get(std::uint16_t port, std::string_view target) {
  RawTcpClient client(port);
  client.send(std::string("GET ") + std::string(target) +
              " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n");
  // The request does not ask for the connection to be closed, so this returns when the server
  // closes it or the timeout strikes.
  return client.read_all();
}

std::string status_line_of(std::string_view response) {
  // Without a line break find() gives npos, and substr() then takes the whole text.
  return std::string(response.substr(0, response.find("\r\n")));
}

std::string body_of(std::string_view response) {
  const std::size_t blank = response.find("\r\n\r\n");
  return blank == std::string_view::npos ? std::string() : std::string(response.substr(blank + 4));
}

}  // namespace mirvak::testing
