#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/result.h"

namespace mirvak {

// One accepted TCP connection of a LoopbackListener. Move-only; closed when destroyed. Used by
// one thread at a time. Failures are Io with the system's text.
class TcpConnection {
 public:
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection();

  // Waits at most `wait` for bytes and reads what is there into `into` (not empty): the count
  // read, 0 when the peer has closed its side, or an empty optional when nothing came in time.
  // A reset by the peer is an Io error.
  Result<std::optional<std::size_t>> read_for(std::span<std::uint8_t> into,
                                              std::chrono::milliseconds wait);

  // Writes `bytes` without waiting for the peer: Io when the system does not take all of them
  // at once. Never raises a signal for a closed peer.
  Result<void> write_now(std::span<const std::uint8_t> bytes);

  // Ends the sending direction, so the peer reads the end of the answer.
  Result<void> shutdown_send();

 private:
  friend class LoopbackListener;
  explicit TcpConnection(std::intptr_t handle) : handle_(handle) {}
  void close();

  std::intptr_t handle_ = -1;
};

// A TCP listening socket on 127.0.0.1 with a port that the system picks. Move-only; closed
// when destroyed or by close(). The system queues connections until they are accepted. Every
// local user can connect to it, but it hands out only connections whose other end belongs to the
// user this process runs as.
//
//   auto listener = LoopbackListener::open();
//   auto next = listener->accept_for(std::chrono::milliseconds(50));
class LoopbackListener {
 public:
  // Binds 127.0.0.1 with port 0 and reads back the port. Io with the system's text when binding
  // or reading the port fails; nothing stays open then.
  static Result<LoopbackListener> open();

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener();

  std::uint16_t port() const { return port_; }
  bool is_open() const { return handle_ != -1; }

  // Waits at most `wait` for the next queued connection: it, or an empty optional when none
  // came in time. A connection that the peer dropped before it was taken is skipped. So is one
  // whose other end is not a socket of this process's user, as the system tells its owner (asked
  // about that one socket, so the cost does not grow with the sockets of other users): it is
  // closed at once, unread and unanswered. SignIn "tarayıcıdan gelen bağlantının kime ait olduğu
  // sistemden öğrenilemedi (<the system's text>)" when the system cannot tell the owner; Io for
  // any other failure, and on a closed listener.
  Result<std::optional<TcpConnection>> accept_for(std::chrono::milliseconds wait);

  // Waits at most `wait` until one of `connections` has something to read (bytes, its end or a
  // reset) or, when `with_queued` is true, a connection is queued on the listener; returns at
  // once when one already has. Io on failure, and on a closed listener.
  Result<void> wait_for_input(std::span<const TcpConnection* const> connections, bool with_queued,
                              std::chrono::milliseconds wait) const;

  // Closes the socket: the port refuses connections from now on, and queued ones are reset.
  void close();

 private:
  LoopbackListener(std::intptr_t handle, std::uint16_t port) : handle_(handle), port_(port) {}

  std::intptr_t handle_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace mirvak
