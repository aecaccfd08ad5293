#include "platform/file_read.h"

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

}  // namespace mirvak
