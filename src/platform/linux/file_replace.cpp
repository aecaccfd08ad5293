#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace mirvak {
namespace {

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return app_error_from_errno(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return ok();
}

// Makes the rename itself durable: without this, a crash can bring back the old directory entry.
// Best effort: once the rename is done the new content is in place, and a failure here cannot
// be undone, so it is not reported as a failed write.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The temporary file's name: "." and the target's name, then a six-letter suffix. A long target
// name is cut at a character boundary, so that the temporary name keeps within the 255 bytes of
// a file name and every target the folder can hold can also be replaced.
std::string temporary_name(const std::string& target_name) {
  constexpr std::size_t kMaxKeptBytes = 200;
  std::size_t kept = std::min(target_name.size(), kMaxKeptBytes);
  while (kept > 0 && kept < target_name.size() &&
         (static_cast<unsigned char>(target_name[kept]) & 0xC0) == 0x80) {
    --kept;
  }
  return "." + target_name.substr(0, kept) + ".XXXXXX";
}

}  // namespace

Result<void> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          FileAccess access) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string temporary = (folder / temporary_name(path.filename().string())).string();
  // mkostemp creates the file exclusively with mode 0600.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return app_error_from_errno(errno);

  Result<void> result = ok();
  if (access == FileAccess::Document) {
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) result = app_error_from_errno(errno);
  }
  if (result) result = write_all(fd, bytes);
  if (result && ::fsync(fd) != 0) result = app_error_from_errno(errno);
  if (::close(fd) != 0 && result) result = app_error_from_errno(errno);
  if (result && ::rename(temporary.c_str(), path.c_str()) != 0) {
    result = app_error_from_errno(errno);
  }
  if (!result) {
    ::unlink(temporary.c_str());  // best effort: the error that matters is already in `result`
    return result;
  }
  sync_folder(folder);
  return ok();
}

}  // namespace mirvak
