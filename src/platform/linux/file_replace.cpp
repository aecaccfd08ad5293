#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/concat.h"
#include "base/utf8.h"
#include "platform/random.h"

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

// The random letters at the end of a temporary file's name, and the letters they are drawn
// from, as mkostemp makes them.
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The temporary file's name: "." and the target's name, then a six-letter suffix. A long target
// name is cut at a character boundary, so that the temporary name keeps within the 255 bytes of
// a file name and every target the folder can hold can also be replaced.
std::string temporary_name(const std::string& target_name) {
  constexpr std::size_t kMaxKeptBytes = 200;
  std::size_t kept = std::min(target_name.size(), kMaxKeptBytes);
  while (kept > 0 && kept < target_name.size() && is_utf8_continuation(target_name[kept])) {
    --kept;
  }
  return concat(
      {".", std::string_view(target_name).substr(0, kept), ".", std::string(kRandomLetters, 'X')});
}

// Flushes the content of the file at `path` to disk.
Result<void> sync_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return app_error_from_errno(errno);
  Result<void> result = ok();
  if (::fsync(fd) != 0) result = app_error_from_errno(errno);
  if (::close(fd) != 0 && result) result = app_error_from_errno(errno);
  return result;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Creates the file `pattern` names, its last kRandomLetters characters replaced by random letters
// and digits, exclusively and with `mode` as open(2) applies it: through the umask and the folder's
// default ACL, as for any new file the user makes. The file descriptor, or -1 with errno set;
// `pattern` then holds the name used.
int create_temporary(std::string& pattern, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::array<std::uint8_t, kRandomLetters> noise{};
    if (!fill_random(noise)) {
      errno = EIO;
      return -1;
    }
    for (std::size_t i = 0; i < kRandomLetters; ++i) {
      pattern[pattern.size() - kRandomLetters + i] = kLetters[noise[i] % kLetters.size()];
    }
    const int fd =
        ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

Result<void> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          FileAccess access) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string temporary = (folder / temporary_name(path.filename().string())).string();
  // The entry itself, never what a link there leads to: the rename replaces the entry.
  struct stat existing {};
  const bool replaces_own = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
                            existing.st_uid == ::geteuid();
  // mkostemp creates the file exclusively with mode 0600. A document keeps the mode its owner
  // gave the file it replaces only when that owner is the user; else it is created as the
  // user's own programs would create it, so that their umask decides who may read it.
  const bool new_document = access == FileAccess::Document && !replaces_own;
  const int fd =
      new_document ? create_temporary(temporary, 0666) : ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return app_error_from_errno(errno);

  Result<void> result = ok();
  if (access == FileAccess::Document && replaces_own) {
    if (::fchmod(fd, existing.st_mode & 07777) != 0) result = app_error_from_errno(errno);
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

Result<std::filesystem::path> create_file_beside(const std::filesystem::path& target) {
  std::string temporary = (folder_of(target) / temporary_name(target.filename().string())).string();
  // mkostemp creates the file exclusively with mode 0600, so it is new and empty.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return app_error_from_errno(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return app_error_from_errno(error);
  }
  return std::filesystem::path(temporary);
}

void remove_leftovers_beside(const std::filesystem::path& target) {
  const std::filesystem::path folder = folder_of(target);
  const std::string prefix = temporary_name(target.filename().string());
  const std::string_view kept(prefix.data(), prefix.size() - kRandomLetters);
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return;
  std::vector<std::string> leftovers;
  std::error_code error;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (name.size() != prefix.size() || !name.starts_with(kept) ||
        name.find_first_not_of(kLetters, kept.size()) != std::string::npos) {
      continue;
    }
    struct stat status {};
    if (::fstatat(folder_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      leftovers.push_back(name);
    }
  }
  for (const std::string& name : leftovers) ::unlinkat(folder_fd, name.c_str(), 0);
  ::close(folder_fd);
}

Result<void> create_new_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return app_error_from_errno(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return app_error_from_errno(error);
  }
  return ok();
}

Result<void> commit_file_over(const std::filesystem::path& written,
                              const std::filesystem::path& target) {
  if (auto synced = sync_file(written); !synced) return synced;
  if (::rename(written.c_str(), target.c_str()) != 0) return app_error_from_errno(errno);
  sync_folder(folder_of(target));
  return ok();
}

Result<bool> commit_file_if_absent(const std::filesystem::path& written,
                                   const std::filesystem::path& target) {
  if (auto synced = sync_file(written); !synced) return synced.error();
  if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error == EEXIST) return false;
    // File systems without the no-replace rename: a hard link is just as exclusive.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) {
      return app_error_from_errno(error);
    }
    if (::link(written.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) return false;
      return app_error_from_errno(errno);
    }
    ::unlink(written.c_str());  // the content is in place; a leftover name only costs space
  }
  sync_folder(folder_of(target));
  return true;
}

Result<void> copy_file_content(const std::filesystem::path& source,
                               const std::filesystem::path& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return app_error_from_errno(errno);
  const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return app_error_from_errno(error);
  }
  Result<void> result = ok();
  std::array<std::uint8_t, 64 * 1024> buffer{};
  while (result) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      result = app_error_from_errno(errno);
    } else if (got == 0) {
      break;
    } else {
      result = write_all(out, std::span(buffer.data(), static_cast<std::size_t>(got)));
    }
  }
  ::close(in);
  if (::close(out) != 0 && result) result = app_error_from_errno(errno);
  return result;
}

}  // namespace mirvak
