#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace mirvak {

// Replaces the content of the file at `path` with `bytes`, or creates it (readable and
// writable by the owner only). The bytes go to a new temporary file in the same folder, which
// is flushed to disk and then renamed over `path`; the folder is then flushed as far as the system
// allows. A crash at any point leaves either the old file or the new one, whole. REQUIRES: the
// parent folder exists. On failure: Io with the system's text; the old file is unchanged and the
// temporary file is removed.
Result<void> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace mirvak
