/*
 * Decides from the text of a kernel TCP table whether the socket at the other end of a connection
 * belongs to a given user. The text is taken line by line; each line is split into fields and
 * turned into two endpoints, a user and an inode. IPv4 and IPv6 addresses end up in one 16-byte
 * form, so plain equality finds the peer's row.
 */
#include "platform/linux/socket_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace mirvak {
namespace {

// A row of /proc/net/tcp or tcp6, as the kernel writes it:
//   "  4: 0100007F:B3E4 0100007F:82E9 01 00000000:00000000 00:00000000 00000000  1000  0 51409 ..."
//   slot, local address:port, remote address:port, state, queues, timer, retransmits, uid,
//   timeout, inode, ... The address is 8 (IPv4) or 32 (IPv6) hexadecimal digits: each group of 8
//   is one 32-bit word of the address as it lies in memory, printed as a host-order number.
struct SocketRow {
  TcpEndpoint local;
  TcpEndpoint remote;
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;
};

template <typename Number>
std::optional<Number> number_of(std::string_view text, int base) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be digits of the base: trailing characters, an empty text or a value too
  // large for the type give no number.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<TcpEndpoint> endpoint_of(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  if ((address.size() != 8 && address.size() != 32) || port_text.size() != 4) return std::nullopt;
  const auto port = number_of<std::uint16_t>(port_text, 16);
  if (!port) return std::nullopt;

  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t word = 0; word < address.size() / 8; ++word) {
    const auto value = number_of<std::uint32_t>(address.substr(word * 8, 8), 16);
    if (!value) return std::nullopt;
    // Copying the number's memory undoes the kernel's printing: on a little-endian machine
    // 0100007F becomes the bytes 7F 00 00 01, which is 127.0.0.1.
    std::memcpy(bytes.data() + word * 4, &*value, 4);
  }
  if (address.size() == 8) {
    return ipv4_endpoint({bytes[0], bytes[1], bytes[2], bytes[3]}, *port);
  }
  return TcpEndpoint{bytes, *port};
}

std::optional<SocketRow> row_of(std::string_view line) {
  std::array<std::string_view, 10> fields;
  for (std::string_view& field : fields) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    // The last field may end with the line, where the search finds nothing and the line's size is
    // used.
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    field = line.substr(0, end);
    line.remove_prefix(end);
  }
  // The table's heading has no colon after its first word, so it is dropped here.
  if (!fields[0].ends_with(':')) return std::nullopt;
  const auto local = endpoint_of(fields[1]);
  const auto remote = endpoint_of(fields[2]);
  const auto uid = number_of<std::uint32_t>(fields[7], 10);
  const auto inode = number_of<std::uint64_t>(fields[9], 10);
  if (!local || !remote || !uid || !inode) return std::nullopt;
  return SocketRow{*local, *remote, *uid, *inode};
}

}  // namespace

TcpEndpoint ipv4_endpoint(std::array<std::uint8_t, 4> address, std::uint16_t port) {
  return TcpEndpoint{
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, address[0], address[1], address[2], address[3]},
      port};
}

bool socket_table_names_owner(std::string_view table, const TcpEndpoint& peer,
                              const TcpEndpoint& local, std::uint32_t uid) {
  bool found = false;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const auto row = row_of(table.substr(0, end));
    table.remove_prefix(std::min(end + 1, table.size()));
    // The peer's row has the ends swapped compared with our own socket's row: its local end is the
    // peer.
    if (!row || row->local != peer || row->remote != local) continue;
    // One matching row without an inode or of another user settles the answer as no, even after an
    // earlier row agreed.
    if (row->inode == 0 || row->uid != uid) return false;
    found = true;
  }
  return found;
}

}  // namespace mirvak
