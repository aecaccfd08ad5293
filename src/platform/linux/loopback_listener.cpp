#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace mirvak {
namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// Waits until `fd` is readable: true when it is, false when `wait` ran out. Io on failure.
Result<bool> wait_readable(int fd, std::chrono::milliseconds wait) {
  pollfd watched{fd, POLLIN, 0};
  const auto timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
  for (;;) {
    const int ready = ::poll(&watched, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return app_error_from_errno(errno);
    }
    return ready > 0;
  }
}

}  // namespace

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

TcpConnection::~TcpConnection() { close(); }

void TcpConnection::close() {
  if (handle_ != -1) ::close(fd_of(handle_));
  handle_ = -1;
}

Result<std::optional<std::size_t>> TcpConnection::read_for(std::span<std::uint8_t> into,
                                                           std::chrono::milliseconds wait) {
  auto readable = wait_readable(fd_of(handle_), wait);
  if (!readable) return readable.error();
  if (!*readable) return std::optional<std::size_t>();
  for (;;) {
    const ssize_t count = ::recv(fd_of(handle_), into.data(), into.size(), MSG_DONTWAIT);
    if (count >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(count));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    return app_error_from_errno(errno);
  }
}

Result<void> TcpConnection::write_now(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count =
        ::send(fd_of(handle_), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count < 0) {
      if (errno == EINTR) continue;
      return app_error_from_errno(errno);
    }
    if (count == 0) return app_error_from_errno(EAGAIN);
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return ok();
}

Result<void> TcpConnection::shutdown_send() {
  if (::shutdown(fd_of(handle_), SHUT_WR) != 0) return app_error_from_errno(errno);
  return ok();
}

Result<LoopbackListener> LoopbackListener::open() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return app_error_from_errno(errno);
  LoopbackListener listener(fd, 0);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    return app_error_from_errno(errno);
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return app_error_from_errno(errno);
  }
  listener.port_ = ntohs(bound.sin_port);
  return listener;
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), port_(other.port_) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
    port_ = other.port_;
  }
  return *this;
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::close() {
  if (handle_ != -1) ::close(fd_of(handle_));
  handle_ = -1;
}

Result<std::optional<TcpConnection>> LoopbackListener::accept_for(std::chrono::milliseconds wait) {
  if (handle_ == -1) return app_error_from_errno(EBADF);
  auto readable = wait_readable(fd_of(handle_), wait);
  if (!readable) return readable.error();
  if (!*readable) return std::optional<TcpConnection>();
  for (;;) {
    const int fd = ::accept4(fd_of(handle_), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return std::optional<TcpConnection>(TcpConnection(fd));
    switch (errno) {
      case EINTR:
        continue;
      // Nothing queued after all, or a connection the peer gave up before we took it: the
      // listener is fine and waits on.
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      case EWOULDBLOCK:
#endif
      case ECONNABORTED:
      case EPROTO:
        return std::optional<TcpConnection>();
      default:
        return app_error_from_errno(errno);
    }
  }
}

}  // namespace mirvak
