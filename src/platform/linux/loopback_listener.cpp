#include "platform/loopback_listener.h"

#include <arpa/inet.h>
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

#include "base/concat.h"
#include "platform/linux/socket_owner.h"

namespace mirvak {
namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

int poll_timeout(std::chrono::milliseconds wait) {
  // poll takes a negative timeout as "wait forever", so a wait that is already used up, such as -5
  // ms, becomes 0 and only checks. A wait beyond the int range is cut to its maximum.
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
    // poll also counts a hang-up or a socket error as ready; the recv or accept that follows then
    // reports it.
    return ready > 0;
  }
}

// Whether the other end of the accepted connection `fd` is a socket of the user this process runs
// as, as the kernel tells for that one socket. Its failure is the sign-in's: it says in the
// user's words that the owner could not be learned.
Result<bool> peer_is_own_user(int fd) {
  auto owner = tcp_peer_owner(fd, ::geteuid());
  if (!owner) {
    return AppError::sign_in(
        concat({"tarayıcıdan gelen bağlantının kime ait olduğu sistemden öğrenilemedi (",
                owner.error().text(), ")"}));
  }
  return *owner == PeerOwner::ThatUser;
}

}  // namespace

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  // Without this check a self-move would close the very descriptor it is about to keep.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

TcpConnection::~TcpConnection() { close(); }

void TcpConnection::close() {
  if (handle_ != -1) ::close(fd_of(handle_));
  // Makes a second close harmless: the kernel may already have given the old number to another
  // file.
  handle_ = -1;
}

Result<std::optional<std::size_t>> TcpConnection::read_for(std::span<std::uint8_t> into,
                                                           std::chrono::milliseconds wait) {
  auto readable = wait_readable(fd_of(handle_), wait);
  if (!readable) return readable.error();
  // An empty optional means nothing arrived in time. It differs from a count of 0, which for a
  // non-empty buffer means the peer has finished sending.
  if (!*readable) return std::optional<std::size_t>();
  for (;;) {
    const ssize_t count = ::recv(fd_of(handle_), into.data(), into.size(), MSG_DONTWAIT);
    if (count >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(count));
    if (errno == EINTR) continue;
    // Readiness is only a hint; when the data is gone after all, this answers as if the wait had
    // run out.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    return app_error_from_errno(errno);
  }
}

Result<void> TcpConnection::write_now(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE,
    // which would by default end the process.
    const ssize_t count =
        ::send(fd_of(handle_), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count < 0) {
      if (errno == EINTR) continue;
      // A full send buffer ends here too, as EAGAIN, because this method never waits. Part of the
      // bytes may have gone out by then, and the error does not tell how many.
      return app_error_from_errno(errno);
    }
    if (count == 0) return app_error_from_errno(EAGAIN);
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return ok();
}

Result<void> TcpConnection::shutdown_send() {
  // Closes the sending direction only: the peer reads to the end of the data, while read_for can
  // still receive.
  if (::shutdown(fd_of(handle_), SHUT_WR) != 0) return app_error_from_errno(errno);
  return ok();
}

Result<LoopbackListener> LoopbackListener::open() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return app_error_from_errno(errno);
  // The listener owns the descriptor from here on, so the error returns below close it.
  LoopbackListener listener(fd, 0);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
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
    // The listener is non-blocking because a connection can vanish between poll and this call,
    // which would otherwise block past the limit. On Linux the accepted socket does not inherit
    // that flag, so it is asked for again.
    const int fd = ::accept4(fd_of(handle_), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      // Takes ownership before the owner check, so that a failed check closes the connection as
      // well.
      TcpConnection connection(fd);
      auto own = peer_is_own_user(fd);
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
  // The pointers must not be null. A connection without a descriptor adds -1, an entry poll skips.
  for (const TcpConnection* connection : connections) {
    watched.push_back(pollfd{fd_of(connection->handle_), POLLIN, 0});
  }
  for (;;) {
    // Success covers a wait that ran out as well as input, and does not tell which socket is
    // ready; read_for and accept_for find that out.
    if (::poll(watched.data(), watched.size(), poll_timeout(wait)) >= 0) return ok();
    if (errno != EINTR) return app_error_from_errno(errno);
  }
}

}  // namespace mirvak
