#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace mirvak {

// Hands web addresses and paths to the system. Safe from any thread. A failure is Other
// holding the opener's own text, which callers wrap in their message.
class Opener {
 public:
  virtual ~Opener() = default;
  // Opens an http(s) address in the default browser.
  virtual Result<void> open_url(const std::string& url) = 0;
  // Shows `path` in the system file manager.
  virtual Result<void> reveal_path(const std::filesystem::path& path) = 0;
};

}  // namespace mirvak
