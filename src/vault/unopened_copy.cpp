#include "vault/unopened_copy.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/hex.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "vault/key/digests.h"

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// For whoever finds the file in the folder.
constexpr std::string_view kMarkText =
    "Bu kasa bir yedekten geri yüklendi ve henüz açılmadı. İlk açılışta bu dosya silinir.\n";
// The part of the vault file that is digested: its first page.
constexpr std::size_t kDigestedBytes = 4096;
// Longer than any mark this module writes.
constexpr std::uintmax_t kLongestMark = 1024;

fs::path mark_path(const fs::path& vault_file) {
  return vault_file.parent_path() / kUnopenedCopyMarkName;
}

// The mark's whole text for the vault file as it is now: kMarkText, then the file's size and
// the SHA-256 of its first page. A restored file's first page begins with its random salt, so
// the digest tells it from any other vault file.
Result<std::string> mark_text(const fs::path& vault_file) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(vault_file, error);
  if (error) return app_error_from_io(error);
  if (!fs::is_regular_file(status)) {
    return app_error_from_io(std::make_error_code(std::errc::no_such_file_or_directory));
  }
  const std::uintmax_t size = fs::file_size(vault_file, error);
  if (error) return app_error_from_io(error);
  std::ifstream file(vault_file, std::ios::binary);
  std::array<char, kDigestedBytes> page{};
  file.read(page.data(), page.size());
  if (file.bad() || (file.fail() && !file.eof())) {
    return app_error_from_io(std::make_error_code(std::errc::io_error));
  }
  auto digest = sha256(std::span(reinterpret_cast<const std::uint8_t*>(page.data()),
                                 static_cast<std::size_t>(file.gcount())));
  if (!digest) return digest.error();
  return std::string(kMarkText) + std::to_string(size) + " " + hex_encode(*digest) + "\n";
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

}  // namespace

Result<void> mark_unopened_copy(const fs::path& vault_file) {
  auto text = mark_text(vault_file);
  if (!text) return text.error();
  return replace_file(mark_path(vault_file),
                      std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
}

bool has_unopened_copy_mark(const fs::path& vault_file) {
  const fs::path mark = mark_path(vault_file);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(mark, error);
  if (error || !fs::exists(status) || fs::is_directory(status)) return false;
  auto bytes = read_own_file_at_most(mark, kLongestMark);
  if (bytes && *bytes) {
    auto expected = mark_text(vault_file);
    if (expected && std::string_view(reinterpret_cast<const char*>((*bytes)->data()),
                                     (*bytes)->size()) == *expected) {
      return true;
    }
  }
  // No mark of this vault file: it counts as opened, and the stray entry goes.
  fs::remove(mark, error);
  return false;
}

Result<void> clear_unopened_copy_mark(const fs::path& vault_file) {
  const fs::path mark = mark_path(vault_file);
  if (is_folder(mark)) return ok();  // no mark, and not ours to remove
  std::error_code error;
  fs::remove(mark, error);  // a missing mark is no error
  if (error) return app_error_from_io(error);
  return ok();
}

}  // namespace mirvak
