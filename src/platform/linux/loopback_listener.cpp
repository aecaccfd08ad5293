#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/socket_table.h"

namespace mirvak {
namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

int poll_timeout(std::chrono::milliseconds wait) {
  return static_cast<int>(
      std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, std::numeric_limits<int>::max()));
}

// Waits until `fd` is readable: true when it is, false when `wait` ran out. Io on failure.
Result<bool> wait_readable(int fd, std::chrono::milliseconds wait) {
  pollfd watched{fd, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&watched, 1, poll_timeout(wait));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return app_error_from_errno(errno);
    }
    return ready > 0;
  }
}

std::optional<TcpEndpoint> endpoint_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &v4.sin_addr, bytes.size());
    return ipv4_endpoint(bytes, ntohs(v4.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    TcpEndpoint endpoint;
    std::memcpy(endpoint.address.data(), &v6.sin6_addr, endpoint.address.size());
    endpoint.port = ntohs(v6.sin6_port);
    return endpoint;
  }
  return std::nullopt;
}

// The whole text of a file under /proc, whose size the system does not tell in advance; an
// empty optional when the file does not exist.
Result<std::optional<std::string>> proc_text(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return app_error_from_errno(errno);
  }
  std::string text;
  std::array<char, 16384> chunk{};
  for (;;) {
    const ssize_t count = ::read(fd, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      ::close(fd);
      return app_error_from_errno(error);
    }
    if (count == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(count));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

// Whether the other end of the accepted connection `fd`, at `peer`, is a socket of the user this
// process runs as. The kernel's socket table holds the owner of every socket of this network
// namespace: the peer's row is the one whose local end is the peer and whose remote end is ours.
// A peer socket of the IPv6 kind speaking to 127.0.0.1 is in tcp6 with v4-mapped addresses.
Result<bool> peer_is_own_user(int fd, const sockaddr_storage& peer) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return app_error_from_errno(errno);
  }
  const auto peer_end = endpoint_of(peer);
  const auto local_end = endpoint_of(local);
  if (!peer_end || !local_end) return false;
  auto table = proc_text("/proc/net/tcp");
  if (!table) return table.error();
  if (!*table) return app_error_from_errno(ENOENT);
  // Without IPv6 in the kernel there is no tcp6 table, and no IPv6 peer either.
  auto table6 = proc_text("/proc/net/tcp6");
  if (!table6) return table6.error();
  if (*table6) **table += **table6;
  return socket_table_names_owner(**table, *peer_end, *local_end, ::geteuid());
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
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(fd_of(handle_), reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      TcpConnection connection(fd);
      auto own = peer_is_own_user(fd, peer);
      if (!own) return own.error();
      // Another user's connection is closed here, unanswered.
      if (!*own) return std::optional<TcpConnection>();
      return std::optional<TcpConnection>(std::move(connection));
    }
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

Result<void> LoopbackListener::wait_for_input(std::span<const TcpConnection* const> connections,
                                              bool with_queued,
                                              std::chrono::milliseconds wait) const {
  if (handle_ == -1) return app_error_from_errno(EBADF);
  std::vector<pollfd> watched;
  watched.reserve(connections.size() + 1);
  // A listener left out of the watch keeps its queue for a later call.
  watched.push_back(pollfd{with_queued ? fd_of(handle_) : -1, POLLIN, 0});
  for (const TcpConnection* connection : connections) {
    watched.push_back(pollfd{fd_of(connection->handle_), POLLIN, 0});
  }
  for (;;) {
    if (::poll(watched.data(), watched.size(), poll_timeout(wait)) >= 0) return ok();
    if (errno != EINTR) return app_error_from_errno(errno);
  }
}

}  // namespace mirvak
