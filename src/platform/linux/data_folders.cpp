/*
 * Works out the per-user data folder from the environment on each call, by the XDG rules, without
 * touching the disk.
 */
#include "platform/data_folders.h"

#include <cstdlib>

namespace mirvak {
namespace {

class XdgDataFolders final : public DataFolders {
 public:
  Result<std::filesystem::path> app_data_dir(std::string_view identifier) const override {
    // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* data_home = std::getenv("XDG_DATA_HOME");
        data_home != nullptr && data_home[0] == '/') {
      return std::filesystem::path(data_home) / identifier;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      return AppError::other("HOME ve XDG_DATA_HOME tanımlı değil");
    }
    // The XDG default: with HOME at /home/a the answer is /home/a/.local/share followed by the
    // identifier. An empty XDG_DATA_HOME also ends here.
    return std::filesystem::path(home) / ".local" / "share" / identifier;
  }
};

}  // namespace

const DataFolders& platform_data_folders() {
  static const XdgDataFolders folders;
  return folders;
}

}  // namespace mirvak
