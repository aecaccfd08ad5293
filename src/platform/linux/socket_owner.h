#pragma once

#include <cstdint>

#include "base/result.h"

namespace mirvak {

// What the kernel says of the socket at the other end of a local TCP connection.
enum class PeerOwner {
  // A socket with a file, of the user asked about.
  ThatUser,
  // A socket of another user, or one without a file (closed by its process, in time-wait), whose
  // maker the kernel no longer tells.
  Someone,
  // The connection is gone: reset, or no socket has the other end any more.
  Gone,
};

// Who owns the socket at the other end of the connected TCP socket `fd` (a connection within this
// machine): the kernel is asked (sock_diag over netlink) about that one socket, found by its exact
// pair of ends whatever its kind (an IPv6 socket speaking IPv4 included), so the cost does not
// grow with the sockets of the machine. Whether it belongs to `uid`: see PeerOwner. Io with the
// system's text when the kernel cannot be asked, or cannot find sockets at all (told apart from
// a peer that is gone by also asking for `fd`'s own socket).
Result<PeerOwner> tcp_peer_owner(int fd, std::uint32_t uid);

// The errno value of the error field of a netlink error answer, which holds it negated: EIO for
// anything else the answer might hold (0, a positive value, one beyond the errno range).
int errno_of_netlink_error(std::int32_t error);

}  // namespace mirvak
