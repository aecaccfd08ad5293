#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mirvak {

// One end of a TCP connection: an IPv6 address, an IPv4 one in its v4-mapped form (::ffff:a.b.c.d),
// and a port.
struct TcpEndpoint {
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;

  bool operator==(const TcpEndpoint&) const = default;
};

TcpEndpoint ipv4_endpoint(std::array<std::uint8_t, 4> address, std::uint16_t port);

// Whether the kernel's socket table names `uid` as the owner of the socket at `peer` that is
// connected to `local`. `table` is the text of /proc/net/tcp and /proc/net/tcp6, one row a line;
// lines that are no row (the headings) are passed over. True only when such a row exists and each
// such row has a socket file (inode not 0) owned by `uid`: a socket without a file (closed by its
// process, not yet accepted, in time-wait) reads as owned by uid 0 whoever made it.
bool socket_table_names_owner(std::string_view table, const TcpEndpoint& peer,
                              const TcpEndpoint& local, std::uint32_t uid);

}  // namespace mirvak
