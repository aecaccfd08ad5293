// The cost of taking one connection from the sign-in listener while other loopback connections
// are open on the machine: BM_AcceptBesideOpenConnections/n keeps n connected pairs open (2n
// sockets, each a row of the kernel's TCP table) and connects and takes one more per iteration.
// The owner of a connection's other end is asked of the kernel about that one socket, so the time
// per connection should stay flat as n grows; reading /proc/net/tcp and tcp6 whole grew with
// every row (another user's 27,000 rows and 3,000 queued connections delayed a callback 58 s):
// BM_ReadTcpTablesBesideOpenConnections/n reads both tables once, for comparison.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/loopback_listener.h"

namespace mirvak {
namespace {

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  target.sin_port = htons(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// `pairs` connected pairs of sockets on a listener of their own, closed when destroyed.
class OpenConnections {
 public:
  explicit OpenConnections(std::int64_t pairs) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const auto needed = static_cast<rlim_t>(2 * pairs + 256);
    if (files.rlim_cur < needed && needed <= files.rlim_max) {
      files.rlim_cur = needed;
      ::setrlimit(RLIMIT_NOFILE, &files);
    }
    auto listener = LoopbackListener::open();
    if (!listener) return;
    for (std::int64_t i = 0; i < pairs; ++i) {
      const int client = connect_to(listener->port());
      if (client < 0) return;
      fds_.push_back(client);
      auto server = listener->accept_for(std::chrono::seconds(10));
      if (!server || !*server) return;
      servers_.push_back(std::move(**server));
    }
    complete_ = true;
  }
  ~OpenConnections() {
    for (const int fd : fds_) ::close(fd);
  }
  bool complete() const { return complete_; }

 private:
  std::vector<int> fds_;
  std::vector<TcpConnection> servers_;
  bool complete_ = false;
};

void BM_AcceptBesideOpenConnections(benchmark::State& state) {
  const OpenConnections others(state.range(0));
  if (!others.complete()) {
    state.SkipWithError("the connections around could not be opened");
    return;
  }
  auto listener = LoopbackListener::open();
  if (!listener) {
    state.SkipWithError("no listener");
    return;
  }
  for (auto _ : state) {
    const int client = connect_to(listener->port());
    auto taken = listener->accept_for(std::chrono::seconds(10));
    if (client < 0 || !taken || !*taken) state.SkipWithError("not taken");
    ::close(client);
  }
}
BENCHMARK(BM_AcceptBesideOpenConnections)
    ->Arg(0)
    ->Arg(3'000)
    ->Arg(9'000)
    ->Unit(benchmark::kMicrosecond);

void BM_ReadTcpTablesBesideOpenConnections(benchmark::State& state) {
  const OpenConnections others(state.range(0));
  if (!others.complete()) {
    state.SkipWithError("the connections around could not be opened");
    return;
  }
  std::vector<char> chunk(16384);
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      const int fd = ::open(table, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      for (ssize_t got; (got = ::read(fd, chunk.data(), chunk.size())) > 0;) {
        rows += static_cast<std::size_t>(std::count(chunk.begin(), chunk.begin() + got, '\n'));
      }
      ::close(fd);
    }
    benchmark::DoNotOptimize(rows);
  }
  // Every socket of the machine's network namespace, time-wait ones included.
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReadTcpTablesBesideOpenConnections)
    ->Arg(0)
    ->Arg(3'000)
    ->Arg(9'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirvak

BENCHMARK_MAIN();
