#include "vault/unopened_copy.h"

#include <cstdint>
#include <span>
#include <system_error>

#include "platform/file_replace.h"

namespace mirvak {
namespace {

// For whoever finds the file in the folder.
constexpr std::string_view kMarkText =
    "Bu kasa bir yedekten geri yüklendi ve henüz açılmadı. İlk açılışta bu dosya silinir.\n";

std::filesystem::path mark_path(const std::filesystem::path& data_dir) {
  return data_dir / kUnopenedCopyMarkName;
}

}  // namespace

Result<void> mark_unopened_copy(const std::filesystem::path& data_dir) {
  return replace_file(
      mark_path(data_dir),
      std::span(reinterpret_cast<const std::uint8_t*>(kMarkText.data()), kMarkText.size()));
}

bool has_unopened_copy_mark(const std::filesystem::path& data_dir) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(mark_path(data_dir), error);
  return !error && std::filesystem::exists(status);
}

Result<void> clear_unopened_copy_mark(const std::filesystem::path& data_dir) {
  std::error_code error;
  std::filesystem::remove(mark_path(data_dir), error);  // a missing mark is no error
  if (error) return app_error_from_io(error);
  return ok();
}

}  // namespace mirvak
