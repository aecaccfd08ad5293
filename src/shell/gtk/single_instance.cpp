#include "shell/gtk/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace mirvak {
namespace {

constexpr char kAnswer[] = "ok\n";
// How long a second start waits for a running instance that accepted but does not answer.
constexpr int kAnswerWaitSeconds = 30;

AppError system_error(const std::string& what, int error) {
  return AppError::io(what + ": " + std::strerror(error));
}

int open_lock_file(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int lock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result < 0 && errno == EINTR);
  return result;
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) {
    return AppError::io("socket path too long: " + text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Asks the running instance to come forward and waits for its answer.
Result<void> hand_over(const std::filesystem::path& socket_path) {
  auto address = socket_address(socket_path);
  if (!address) return address.error();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return system_error("socket", errno);
  const timeval wait{kAnswerWaitSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    ::close(fd);
    return system_error("cannot reach the running instance", error);
  }
  // The connection is the request; read the answer up to the end of the stream.
  char buffer[16];
  ssize_t got;
  do {
    got = ::recv(fd, buffer, sizeof buffer, 0);
  } while (got > 0 || (got < 0 && errno == EINTR));
  ::close(fd);
  return ok();
}

}  // namespace

Result<std::variant<SingleInstance::HandedOver, std::unique_ptr<SingleInstance>>>
SingleInstance::claim(const std::filesystem::path& runtime_dir, std::string_view identifier) {
  const std::filesystem::path folder = runtime_dir / identifier;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return app_error_from_io(error);
  ::chmod(folder.c_str(), 0700);

  const int start_fd = open_lock_file(folder / "start.lock");
  if (start_fd < 0) return system_error("start.lock", errno);
  if (lock(start_fd, LOCK_EX) != 0) {
    const int failure = errno;
    ::close(start_fd);
    return system_error("start.lock", failure);
  }
  // Closing start_fd releases the start lock; every path below closes it.
  const int lock_fd = open_lock_file(folder / "instance.lock");
  if (lock_fd < 0) {
    const int failure = errno;
    ::close(start_fd);
    return system_error("instance.lock", failure);
  }
  const std::filesystem::path socket_path = folder / "instance.sock";
  if (lock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int failure = errno;
    ::close(lock_fd);
    if (failure != EWOULDBLOCK) {
      ::close(start_fd);
      return system_error("instance.lock", failure);
    }
    // Another instance holds the lock and, since we hold the start lock, it is listening.
    ::close(start_fd);
    auto handed = hand_over(socket_path);
    if (!handed) return handed.error();
    return std::variant<HandedOver, std::unique_ptr<SingleInstance>>(HandedOver{});
  }

  // The process id in the lock file helps whoever looks at a running instance.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lock_fd, 0) == 0) {
    // A missing pid only makes the file less useful to read; the lock is what counts.
    [[maybe_unused]] const ssize_t written = ::pwrite(lock_fd, pid.data(), pid.size(), 0);
  }

  auto address = socket_address(socket_path);
  if (!address) {
    ::close(lock_fd);
    ::close(start_fd);
    return address.error();
  }
  // A socket file left by an instance that died is stale: we hold the lock now.
  ::unlink(socket_path.c_str());
  const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd < 0 ||
      ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(listen_fd, 8) != 0) {
    const int failure = errno;
    if (listen_fd >= 0) ::close(listen_fd);
    ::close(lock_fd);
    ::close(start_fd);
    return system_error("instance.sock", failure);
  }
  ::close(start_fd);
  return std::variant<HandedOver, std::unique_ptr<SingleInstance>>(
      std::unique_ptr<SingleInstance>(new SingleInstance(lock_fd, listen_fd, socket_path)));
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::serve(std::function<void()> on_request) {
  on_request_ = std::move(on_request);
  if (listen_fd_ < 0 || watch_ != 0) return;
  watch_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      [](int, GIOCondition, gpointer self) -> gboolean {
        static_cast<SingleInstance*>(self)->accept_pending();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void SingleInstance::accept_pending() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more is waiting
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    // The folder is private to the user already; the peer check keeps it so if it is not.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid()) {
      if (on_request_) on_request_();
      // The second start only waits for this; it ends either way.
      [[maybe_unused]] const ssize_t sent = ::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    }
    ::close(fd);
  }
}

void SingleInstance::release() {
  if (watch_ != 0) {
    g_source_remove(watch_);
    watch_ = 0;
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

}  // namespace mirvak
