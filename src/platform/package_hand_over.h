#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// Hands a downloaded and verified update package to the system's installer. On Windows that
// starts the installer in the configured mode ("passive": it shows its progress and asks
// nothing) and ends this process; the Linux build runs no installer and keeps the package.
class PackageHandOver {
 public:
  virtual ~PackageHandOver() = default;
  // True when a hand-over installs the package and restarts into it; false when the package is
  // only kept, so a restart would come back to the running version.
  virtual bool installs() const = 0;
  // Where the package is once handed over.
  virtual Result<std::filesystem::path> hand_over(const std::filesystem::path& package,
                                                  std::string_view install_mode) const = 0;
};

// This platform's hand-over. Lives as long as the process.
const PackageHandOver& platform_package_hand_over();

}  // namespace mirvak
