#include "platform/linux/socket_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace mirvak {
namespace {

// One end of a TCP connection: an IPv6 address, an IPv4 one in its v4-mapped form
// (::ffff:a.b.c.d), and a port.
struct TcpEndpoint {
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
};

std::optional<TcpEndpoint> endpoint_of(const sockaddr_storage& address) {
  TcpEndpoint end;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    end.address[10] = 0xff;
    end.address[11] = 0xff;
    std::memcpy(end.address.data() + 12, &v4.sin_addr, 4);
    end.port = ntohs(v4.sin_port);
    return end;
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    std::memcpy(end.address.data(), &v6.sin6_addr, end.address.size());
    end.port = ntohs(v6.sin6_port);
    return end;
  }
  return std::nullopt;
}

// TCP_LISTEN of the kernel's socket states: a listening socket has no peer.
constexpr std::uint8_t kListenState = 10;

bool is_v4_mapped(const TcpEndpoint& end) {
  constexpr std::array<std::uint8_t, 12> kPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(end.address.data(), kPrefix.data(), kPrefix.size()) == 0;
}

// The address as inet_diag carries it: 4 bytes for IPv4, 16 for IPv6, in network order.
void put_address(const TcpEndpoint& end, int family, __be32 (&into)[4]) {
  std::memset(into, 0, sizeof into);
  if (family == AF_INET) {
    std::memcpy(into, end.address.data() + 12, 4);
  } else {
    std::memcpy(into, end.address.data(), 16);
  }
}

bool same_address(const TcpEndpoint& end, int family, const __be32 (&carried)[4]) {
  __be32 expected[4];
  put_address(end, family, expected);
  const std::size_t size = family == AF_INET ? 4 : 16;
  return std::memcmp(expected, carried, size) == 0;
}

// What the kernel said of one exact pair of ends.
struct Found {
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;
};

// A netlink socket of sock_diag, closed when destroyed.
class DiagSocket {
 public:
  DiagSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
  ~DiagSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  DiagSocket(const DiagSocket&) = delete;
  DiagSocket& operator=(const DiagSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Asks for the socket of `family` whose local end is `own` and whose remote end is `other`: it,
// or an empty optional when the kernel has none (ENOENT).
Result<std::optional<Found>> look_up(int fd, int family, const TcpEndpoint& own,
                                     const TcpEndpoint& other, std::uint32_t sequence) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // No NLM_F_DUMP: the kernel looks the one socket up by its ends instead of listing the table.
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = sequence;
  request.body.sdiag_family = static_cast<std::uint8_t>(family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  request.body.id.idiag_sport = htons(own.port);
  request.body.id.idiag_dport = htons(other.port);
  put_address(own, family, request.body.id.idiag_src);
  put_address(other, family, request.body.id.idiag_dst);
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  for (;;) {
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) >= 0) {
      break;
    }
    if (errno != EINTR) return app_error_from_errno(errno);
  }
  // One answer: the socket's description, or an error message (ENOENT for none).
  alignas(nlmsghdr) std::array<std::uint8_t, 8192> answer{};
  for (;;) {
    const ssize_t got = ::recv(fd, answer.data(), answer.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return app_error_from_errno(errno);
    }
    int left = static_cast<int>(got);
    for (auto* message = reinterpret_cast<nlmsghdr*>(answer.data()); NLMSG_OK(message, left);
         message = NLMSG_NEXT(message, left)) {
      if (message->nlmsg_seq != sequence) continue;  // a late answer to an earlier question
      if (message->nlmsg_type == NLMSG_ERROR) {
        if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return app_error_from_errno(EIO);
        const int error =
            errno_of_netlink_error(static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error);
        if (error == ENOENT) return std::optional<Found>();
        return app_error_from_errno(error);
      }
      if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
          message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return app_error_from_errno(EIO);
      }
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
      // The kernel falls back to a listener on the asked address when no connection has it:
      // only a socket with exactly these two ends is the one asked about. An IPv6 socket
      // speaking IPv4 is described with its v4-mapped addresses.
      const int answered_family = socket->idiag_family;
      if (socket->idiag_state == kListenState || ntohs(socket->id.idiag_sport) != own.port ||
          ntohs(socket->id.idiag_dport) != other.port ||
          !same_address(own, answered_family, socket->id.idiag_src) ||
          !same_address(other, answered_family, socket->id.idiag_dst)) {
        return std::optional<Found>();
      }
      return std::optional<Found>(Found{socket->idiag_uid, socket->idiag_inode});
    }
  }
}

// The socket with these ends, whatever its kind: an IPv4 connection may be made by an IPv6
// socket, which the kernel may describe either way.
Result<std::optional<Found>> look_up_any_kind(int fd, const TcpEndpoint& own,
                                              const TcpEndpoint& other, std::uint32_t& sequence) {
  const bool ipv4 = is_v4_mapped(own) && is_v4_mapped(other);
  if (ipv4) {
    auto found = look_up(fd, AF_INET, own, other, ++sequence);
    if (!found || *found) return found;
  }
  return look_up(fd, AF_INET6, own, other, ++sequence);
}

}  // namespace

int errno_of_netlink_error(std::int32_t error) {
  // The kernel's errno values run from 1 to 4095; negating INT32_MIN would overflow.
  constexpr std::int32_t kMaxErrno = 4095;
  if (error < -kMaxErrno || error >= 0) return EIO;
  return -error;
}

Result<PeerOwner> tcp_peer_owner(int fd, std::uint32_t uid) {
  sockaddr_storage local_address{};
  socklen_t length = sizeof local_address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local_address), &length) != 0) {
    return app_error_from_errno(errno);
  }
  sockaddr_storage peer_address{};
  length = sizeof peer_address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer_address), &length) != 0) {
    // Reset before it was looked at: there is no one at the other end.
    if (errno == ENOTCONN) return PeerOwner::Gone;
    return app_error_from_errno(errno);
  }
  const auto local = endpoint_of(local_address);
  const auto peer = endpoint_of(peer_address);
  if (!local || !peer) return app_error_from_errno(EAFNOSUPPORT);

  const DiagSocket diag;
  if (diag.fd() < 0) return app_error_from_errno(errno);
  // The kernel answers at once; a bound keeps a lost answer from holding the caller.
  const timeval patience{5, 0};
  if (::setsockopt(diag.fd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0) {
    return app_error_from_errno(errno);
  }
  std::uint32_t sequence = 0;
  auto found = look_up_any_kind(diag.fd(), *peer, *local, sequence);
  if (!found) return found.error();
  if (*found) {
    if ((*found)->inode == 0 || (*found)->uid != uid) return PeerOwner::Someone;
    return PeerOwner::ThatUser;
  }
  // A reset connection has left the kernel's tables on both sides.
  tcp_info info{};
  length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
      info.tcpi_state == TCP_CLOSE) {
    return PeerOwner::Gone;
  }
  // Our own socket is there while we hold it: if the kernel cannot find that either, it cannot
  // find sockets here at all, and "gone" would be a guess.
  auto own = look_up_any_kind(diag.fd(), *local, *peer, sequence);
  if (!own) return own.error();
  if (!*own) return app_error_from_errno(ENOENT);
  return PeerOwner::Gone;
}

}  // namespace mirvak
