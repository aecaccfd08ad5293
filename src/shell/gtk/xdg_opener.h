#pragma once

#include "platform/opener.h"

namespace mirvak {

// Opens addresses and folders with `xdg-open`, started through posix_spawnp with an argument
// vector: no shell ever sees the address. Reports only a failure to start the program; what
// the desktop does with the address is its own business.
class XdgOpener final : public Opener {
 public:
  // Only http:// and https:// addresses; anything else is refused before anything starts.
  Result<void> open_url(const std::string& url) override;
  // Opens the folder that holds `path` (the desktop's file manager has no portable way to
  // select the file itself). `path` must be absolute.
  Result<void> reveal_path(const std::filesystem::path& path) override;
};

}  // namespace mirvak
