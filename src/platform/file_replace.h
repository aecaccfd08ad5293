#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace mirvak {

// Who may read a written file: the owner only (0600), or as an ordinary document (the replaced
// file's permission bits, 0644 for a new file).
enum class FileAccess { OwnerOnly, Document };

// Replaces the content of the file at `path` with `bytes`, or creates it with `access`. The bytes
// go to a new temporary file in the same folder, which is flushed to disk and then renamed over
// `path`; the folder is then flushed as far as the system allows. A crash at any point leaves
// either the old file or the new one, whole. REQUIRES: the parent folder exists. On failure: Io
// with the system's text; the old file is unchanged and the temporary file is removed.
Result<void> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          FileAccess access = FileAccess::OwnerOnly);

}  // namespace mirvak
