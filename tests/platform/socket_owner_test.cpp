// The owner of a local connection's other end, asked of the real kernel about real loopback
// connections.
#include "platform/linux/socket_owner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace mirvak {
namespace {

// A socket of this process, closed when destroyed.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  // A copy would close the same descriptor a second time.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }
  int fd() const { return fd_; }
  // Forgetting the number makes a second close harmless: after an early close the destructor does
  // nothing, even if the system has since given that number to another file.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A listener on `address` ("127.0.0.1" or "::1") with a port the system picks.
struct Listener {
  explicit Listener(const char* address)
      : family(std::string(address).find(':') == std::string::npos ? AF_INET : AF_INET6),
        socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_storage bound{};
    socklen_t length = 0;
    if (family == AF_INET) {
      auto& v4 = reinterpret_cast<sockaddr_in&>(bound);
      v4.sin_family = AF_INET;
      ::inet_pton(AF_INET, address, &v4.sin_addr);
      length = sizeof v4;
    } else {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(bound);
      v6.sin6_family = AF_INET6;
      ::inet_pton(AF_INET6, address, &v6.sin6_addr);
      length = sizeof v6;
    }
    // The port is still zero, which lets bind pick a free one; getsockname then writes the chosen
    // address back into the same storage. The chain stops at the first failing call, so errno
    // belongs to that call.
    if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&bound), length) != 0 ||
        ::listen(socket.fd(), 16) != 0 ||
        ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      ADD_FAILURE() << "listener: " << std::strerror(errno);
      return;
    }
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                   : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
  }

  // Blocks until a connection is queued, so the tests connect first. The caller owns the
  // descriptor.
  int accept() const { return ::accept4(socket.fd(), nullptr, nullptr, SOCK_CLOEXEC); }

  // Must stay declared before the socket: members are initialised in this order, and the socket is
  // made from the family.
  int family;
  Socket socket;
  std::uint16_t port = 0;
};

// Connects a new socket of `family` to `address` and `port`: its descriptor, or -1.
int connect_to(int family, const char* address, std::uint16_t port) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_storage target{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(target);
    v4.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &v4.sin_addr);
    v4.sin_port = htons(port);
    length = sizeof v4;
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(target);
    v6.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, address, &v6.sin6_addr);
    v6.sin6_port = htons(port);
    length = sizeof v6;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The answer about `fd`'s other end, as text.
std::string owner_of(int fd, std::uint32_t uid) {
  // As text, the three answers and a failure to ask can be compared in one check that prints what
  // came back.
  auto owner = tcp_peer_owner(fd, uid);
  if (!owner) return "error: " + owner.error().text();
  switch (*owner) {
    case PeerOwner::ThatUser:
      return "that user";
    case PeerOwner::Someone:
      return "someone";
    case PeerOwner::Gone:
      return "gone";
  }
  return "?";
}

TEST(TcpPeerOwner, NamesTheUserOfTheOtherEndOfEveryKindOfLocalConnection) {
  struct Case {
    const char* label;
    const char* listen_on;
    int client_family;
    const char* connect_to;
  };
  // In the second case the two ends are sockets of different families on one connection, so a
  // search among the sockets of the server's family alone would miss the client.
  const Case cases[] = {
      {"IPv4 socket to 127.0.0.1", "127.0.0.1", AF_INET, "127.0.0.1"},
      {"IPv6 socket speaking IPv4 to 127.0.0.1", "127.0.0.1", AF_INET6, "::ffff:127.0.0.1"},
      {"IPv6 socket to ::1", "::1", AF_INET6, "::1"},
  };
  const std::uint32_t me = ::geteuid();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Listener listener(c.listen_on);
    const Socket client(connect_to(c.client_family, c.connect_to, listener.port));
    // The IPv4 case stands first, so it has been checked before this leaves the test.
    if (client.fd() < 0 && c.client_family == AF_INET6) {
      GTEST_SKIP() << "no IPv6 here: " << std::strerror(errno);
    }
    ASSERT_GE(client.fd(), 0) << std::strerror(errno);
    const Socket server(listener.accept());
    ASSERT_GE(server.fd(), 0);

    EXPECT_EQ(owner_of(server.fd(), me), "that user");
    // The same socket asked about for another user id: the answer says just that it is not that
    // user's.
    EXPECT_EQ(owner_of(server.fd(), me + 1), "someone");
    // Asked from the other side, the server's socket is ours too: the ends are not mixed up.
    EXPECT_EQ(owner_of(client.fd(), me), "that user");
  }
}

TEST(TcpPeerOwner, AClosedPeerIsNoOnesAndAResetOneIsGone) {
  const std::uint32_t me = ::geteuid();
  const Listener listener("127.0.0.1");
  {
    // Closed by its process, the peer's socket lives on without a file.
    Socket client(connect_to(AF_INET, "127.0.0.1", listener.port));
    ASSERT_GE(client.fd(), 0);
    const Socket server(listener.accept());
    client.close();
    char byte = 0;
    // Receiving nothing means the peer's close has arrived, so the question is asked about a
    // socket that no process holds any more.
    ASSERT_EQ(::recv(server.fd(), &byte, 1, 0), 0) << "the end of the peer's side";
    EXPECT_EQ(owner_of(server.fd(), me), "someone");
  }
  {
    // Reset before it is taken: no socket is left at either end, which is no failure to ask.
    Socket client(connect_to(AF_INET, "127.0.0.1", listener.port));
    ASSERT_GE(client.fd(), 0);
    // With a linger time of zero, close resets the connection instead of ending it in order.
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(client.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    client.close();
    // The kernel still hands out the queued connection after its reset, so there is a descriptor
    // to ask about.
    const Socket server(listener.accept());
    ASSERT_GE(server.fd(), 0);
    EXPECT_EQ(owner_of(server.fd(), me), "gone");
  }
}

TEST(TcpPeerOwner, ASocketOfAnotherUserIsSomeonesElse) {
  if (::geteuid() != 0) GTEST_SKIP() << "taking on another user id needs root";
  const Listener listener("127.0.0.1");
  // Two pipes keep the processes in step: through the first the child says that it has connected,
  // and the second holds it until the parent has its answer.
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls from here: the parent has other threads.
    ::close(ready[0]);
    ::close(hold[1]);
    // Groups go first: once the user id is given up, the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(2);
    }
    // Made after the change of user, because a socket belongs to the user who created it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(listener.port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      ::_exit(3);
    }
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
    char ignored = 0;
    (void)::read(hold[0], &ignored, 1);  // keeps the connection until the parent has asked
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  ::close(hold[0]);
  char byte = 0;
  // If the child ends early, its write end closes with it. As the parent has closed its own, read
  // then returns 0 instead of waiting forever.
  const bool connected = ::read(ready[0], &byte, 1) == 1;
  std::string owner;
  if (connected) {
    // Asked while the child still holds its socket; closing the other pipe below is what lets the
    // child end.
    const Socket server(listener.accept());
    owner = owner_of(server.fd(), ::geteuid());
  }
  ::close(hold[1]);
  ::close(ready[0]);
  int status = 0;
  // The child is reaped before the checks, so a failing one leaves no process behind.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(connected) << "the other user's process could not connect";
  EXPECT_EQ(owner, "someone");
  EXPECT_EQ(owner_of(-1, 0), "error: Bad file descriptor (9)") << "no socket at all";
}

TEST(TcpPeerOwner, ReadsTheNetlinkErrorFieldWhateverItHolds) {
  struct Case {
    std::int32_t field;
    int error;
  };
  // A field from -4095 up to -1 is an errno with its sign turned: -ENOENT gives ENOENT. Zero,
  // positive numbers and anything lower become EIO. INT32_MIN has no positive counterpart in 32
  // bits, so it must be sorted out before the sign is turned.
  const Case cases[] = {
      {-ENOENT, ENOENT}, {-EACCES, EACCES}, {-4095, 4095},    {0, EIO},
      {1, EIO},          {-4096, EIO},      {INT32_MIN, EIO}, {INT32_MAX, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(errno_of_netlink_error(c.field), c.error);
  }
}

}  // namespace
}  // namespace mirvak
