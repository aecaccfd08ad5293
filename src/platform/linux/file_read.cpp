#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace mirvak {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The rest of `file`, or an empty optional once it goes past `limit` bytes.
Result<std::optional<std::vector<std::uint8_t>>> read_at_most(const File& file,
                                                              std::uintmax_t expected_size,
                                                              std::uintmax_t limit) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(std::min(expected_size, limit)));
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

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>> read_file_at_most(
    const std::filesystem::path& path, std::uintmax_t expected_size, std::uintmax_t limit) {
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return app_error_from_errno(errno != 0 ? errno : EIO);
  return read_at_most(file, expected_size, limit);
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
  errno = 0;
  File file(::fdopen(fd, "rb"));
  if (!file) {
    const int error = errno != 0 ? errno : EIO;
    ::close(fd);
    return app_error_from_errno(error);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) return app_error_from_errno(errno);
  if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      static_cast<std::uintmax_t>(status.st_size) > limit) {
    return Answer();
  }
  return read_at_most(file, static_cast<std::uintmax_t>(status.st_size), limit);
}

}  // namespace mirvak
