#include "platform/loopback_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace mirvak {
namespace {

// A connected socket of this process, closed when destroyed.
class OwnSocket {
 public:
  // When the system has no such family, the descriptor is -1: the destructor passes over it and
  // the IPv6 part of the test skips.
  explicit OwnSocket(int family) : fd_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~OwnSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(LoopbackListener, HandsOutConnectionsOfItsOwnUserFromEitherKindOfSocket) {
  auto listener = LoopbackListener::open();
  ASSERT_TRUE(listener) << listener.error().text();

  OwnSocket ipv4(AF_INET);
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4.sin_port = htons(listener->port());
  ASSERT_EQ(::connect(ipv4.fd(), reinterpret_cast<const sockaddr*>(&v4), sizeof v4), 0)
      << std::strerror(errno);
  auto first = listener->accept_for(std::chrono::seconds(10));
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_TRUE(first->has_value());

  // A dual-stack socket reaches 127.0.0.1 by its v4-mapped address; its row is in tcp6.
  OwnSocket ipv6(AF_INET6);
  if (ipv6.fd() < 0) GTEST_SKIP() << "no IPv6 sockets here";
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr), 1);
  v6.sin6_port = htons(listener->port());
  ASSERT_EQ(::connect(ipv6.fd(), reinterpret_cast<const sockaddr*>(&v6), sizeof v6), 0)
      << std::strerror(errno);
  auto second = listener->accept_for(std::chrono::seconds(10));
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_TRUE(second->has_value());
}

// Connects an IPv4 socket of this process to 127.0.0.1:`port`.
void connect_to(const OwnSocket& socket, std::uint16_t port) {
  // A failed ASSERT returns from this helper alone, not from the test that called it.
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4.sin_port = htons(port);
  ASSERT_EQ(::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&v4), sizeof v4), 0)
      << std::strerror(errno);
}

TEST(LoopbackListener, SkipsAConnectionResetBeforeItWasTaken) {
  auto listener = LoopbackListener::open();
  ASSERT_TRUE(listener) << listener.error().text();
  {
    OwnSocket reset(AF_INET);
    connect_to(reset, listener->port());
    // Lingering for zero seconds makes close send a reset instead of an orderly end. The block's
    // end closes the socket, so the reset comes before accept_for is called.
    const linger at_once{1, 0};
    ASSERT_EQ(::setsockopt(reset.fd(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once), 0);
  }
  auto skipped = listener->accept_for(std::chrono::seconds(10));
  ASSERT_TRUE(skipped) << app_error_message(skipped.error());
  // The reset connection is passed over without an error, and the next one shows that the listener
  // still serves.
  EXPECT_FALSE(skipped->has_value());

  OwnSocket next(AF_INET);
  connect_to(next, listener->port());
  auto taken = listener->accept_for(std::chrono::seconds(10));
  ASSERT_TRUE(taken) << app_error_message(taken.error());
  EXPECT_TRUE(taken->has_value());
}

TEST(LoopbackListener, SaysInTurkishWhenTheOwnerOfAConnectionCannotBeLearned) {
  auto listener = LoopbackListener::open();
  ASSERT_TRUE(listener) << listener.error().text();
  OwnSocket client(AF_INET);
  connect_to(client, listener->port());

  // One descriptor left: the accepted connection takes it, and the question to the kernel
  // finds none.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit narrow = before;
  // dup gave the lowest free number, and the limit is one above the highest number allowed. If
  // that was 7, the limit becomes 8: descriptor 7 can still be opened, and the next open fails
  // with EMFILE.
  narrow.rlim_cur = static_cast<rlim_t>(lowest_free) + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &narrow), 0);
  auto refused = listener->accept_for(std::chrono::seconds(10));
  // Put back before the checks, so that a failing one does not leave the process short of
  // descriptors.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);

  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), AppError::Kind::SignIn);
  EXPECT_EQ(app_error_message(refused.error()),
            "Giriş tamamlanamadı: tarayıcıdan gelen bağlantının kime ait olduğu sistemden "
            "öğrenilemedi (Too many open files (24))");
}

}  // namespace
}  // namespace mirvak
