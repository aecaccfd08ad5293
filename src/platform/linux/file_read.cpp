#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace mirvak {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>> read_file_at_most(
    const std::filesystem::path& path, std::uintmax_t expected_size, std::uintmax_t limit) {
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return app_error_from_errno(errno != 0 ? errno : EIO);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(expected_size));
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.insert(bytes.end(), buffer, buffer + got);
    // The file may have grown since its size was read; the limit holds all the same.
    if (bytes.size() > limit) return std::optional<std::vector<std::uint8_t>>();
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return app_error_from_errno(errno != 0 ? errno : EIO);
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

Result<std::optional<std::vector<std::uint8_t>>> read_own_file_at_most(
    const std::filesystem::path& path, std::uintmax_t limit) {
  using Answer = std::optional<std::vector<std::uint8_t>>;
  // O_NONBLOCK: a pipe at the name must not stall the open; it is refused by its type below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return Answer();  // a link
    return app_error_from_errno(errno);
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) return app_error_from_errno(errno);
  if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      static_cast<std::uintmax_t>(status.st_size) > limit) {
    return Answer();
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(limit) + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return app_error_from_errno(errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // It may have grown since its size was read; the limit holds all the same.
  if (filled > limit) return Answer();
  bytes.resize(filled);
  return Answer(std::move(bytes));
}

}  // namespace mirvak
