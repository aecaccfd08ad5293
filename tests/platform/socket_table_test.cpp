/*
 * Feeds texts laid out like the kernel's TCP tables to socket_table_names_owner and checks when it
 * accepts a user as the owner of the peer's end of a local connection. Most texts join a heading,
 * a listening row and the server's own row, then add a row for the peer in the variant under test.
 * The same connection shows up once from either end with the addresses swapped, so the answers
 * turn on which address stands first. No socket is opened, so live connections on the machine
 * cannot change a result.
 */
#include "platform/linux/socket_table.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

// Rows as this machine's kernel (little-endian) writes them, taken from /proc/net/tcp and tcp6
// while a socket of user 65534 was connected to a listener of root on 127.0.0.1:33513 (82E9).
constexpr std::string_view kHeading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";
// State 0A is a listening socket, with an all-zero remote end. It shares the local address and
// port with the server's side of the connection, so a match on the local end alone would be
// ambiguous.
constexpr std::string_view kListening =
    "   0: 0100007F:82E9 00000000:0000 0A 00000000:00000001 00:00000000 00000000     0        0 "
    "51408 2 00000000c5183de9 100 0 0 10 0\n";
// The listener's side of the connection from port 46052 (B3E4): the server's own socket.
constexpr std::string_view kServerSide =
    "   2: 0100007F:82E9 0100007F:B3E4 01 00000000:00000012 00:00000000 00000000  1000        0 "
    "51500 1 000000004d5a9f97 20 4 30 10 -1\n";

// Mirrors kServerSide: B3E4 is now local and 82E9 remote. Only the uid and the inode vary, so a
// changed verdict comes from those two.
std::string peer_row(std::string_view uid, std::string_view inode) {
  return "   4: 0100007F:B3E4 0100007F:82E9 01 00000000:00000000 00:00000000 00000000 " +
         std::string(uid) + "        0 " + std::string(inode) +
         " 1 00000000c92cd566 20 0 0 11 -1\n";
}

TEST(SocketTable, NamesTheOwnerOnlyFromThePeersOwnRow) {
  const TcpEndpoint listener = ipv4_endpoint({127, 0, 0, 1}, 0x82E9);
  const TcpEndpoint peer = ipv4_endpoint({127, 0, 0, 1}, 0xB3E4);
  // Port B3F4, not B3E4, so this peer can match only mapped_row. It is given as plain IPv4 while
  // its row has the ::ffff: form.
  const TcpEndpoint mapped_peer = ipv4_endpoint({127, 0, 0, 1}, 0xB3F4);
  TcpEndpoint ipv6_listener{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x1F90};
  // Both ends are ::1, so only the ports, 8080 and 50000, tell the peer's row from the reverse
  // direction.
  TcpEndpoint ipv6_peer{ipv6_listener.address, 0xC350};

  // The server's row belongs to user 1000, the very user most cases ask about. Matching it by
  // mistake would turn the case without a peer row true.
  const std::string table =
      std::string(kHeading) + std::string(kListening) + std::string(kServerSide);
  const std::string mapped_row =
      "   0: 0000000000000000FFFF00000100007F:B3F4 0000000000000000FFFF00000100007F:82E9 01 "
      "00000000:00000000 00:00000000 00000000  1000        0 51412 2 0000000080a37865 20 0 0 10 "
      "-1\n";
  const std::string ipv6_row =
      "   1: 00000000000000000000000001000000:C350 00000000000000000000000001000000:1F90 01 "
      "00000000:00000000 00:00000000 00000000  1000        0 51413 2 0000000080a37866 20 0 0 10 "
      "-1\n";

  struct Case {
    const char* label;
    std::string table;
    TcpEndpoint peer;
    TcpEndpoint local;
    std::uint32_t uid;
    bool owner;
  };
  const Case cases[] = {
      {"IPv4 peer of our user", table + peer_row("1000", "51409"), peer, listener, 1000, true},
      {"IPv4 peer of another user", table + peer_row("65534", "51409"), peer, listener, 1000,
       false},
      {"no row for the peer: the server's own side does not count", table, peer, listener, 1000,
       false},
      {"peer on another port", table + peer_row("1000", "51409"),
       ipv4_endpoint({127, 0, 0, 1}, 0xB3E5), listener, 1000, false},
      {"IPv6 socket speaking to 127.0.0.1, v4-mapped in tcp6", table + mapped_row, mapped_peer,
       listener, 1000, true},
      {"IPv6 peer on ::1", table + ipv6_row, ipv6_peer, ipv6_listener, 1000, true},
      {"IPv6 peer of another user", table + ipv6_row, ipv6_peer, ipv6_listener, 65534, false},
      // A socket closed by its process reads as root's, with no file.
      {"closed peer socket, seen by root", table + peer_row("0", "0"), peer, listener, 0, false},
      {"the peer's row twice, once another user's",
       table + peer_row("1000", "51409") + peer_row("65534", "51409"), peer, listener, 1000, false},
      {"broken lines are passed over",
       "garbage\n4: 0100007F:B3E4\n" + table + peer_row("1000", "51409") + "   5: zz", peer,
       listener, 1000, true},
      {"empty table", "", peer, listener, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(socket_table_names_owner(c.table, c.peer, c.local, c.uid), c.owner);
  }
}

}  // namespace
}  // namespace mirvak
