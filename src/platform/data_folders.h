#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// Where the application keeps its data. On failure, Other holding the platform's text.
class DataFolders {
 public:
  virtual ~DataFolders() = default;
  // The per-user application data folder for `identifier` (not created here).
  virtual Result<std::filesystem::path> app_data_dir(std::string_view identifier) const = 0;
};

// The platform's folders: on Linux $XDG_DATA_HOME (or ~/.local/share) followed by the identifier.
const DataFolders& platform_data_folders();

}  // namespace mirvak
