#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/result.h"

namespace mirvak {

// The whole file at `path`, or an empty optional when it holds more than `limit` bytes by the
// time it is read (it may have grown since its size was taken). `expected_size` only sizes the
// buffer. Io with the system's text when the file cannot be opened or read.
Result<std::optional<std::vector<std::uint8_t>>> read_file_at_most(
    const std::filesystem::path& path, std::uintmax_t expected_size, std::uintmax_t limit);

// The whole of the regular file at `path` when it belongs to this process's user and holds at
// most `limit` bytes; an empty optional for anything else there: a link (never followed), a
// folder or other special file, another user's file, a longer file. Io with the system's text
// when nothing can be opened at `path` (no such file included) or it cannot be read.
Result<std::optional<std::vector<std::uint8_t>>> read_own_file_at_most(
    const std::filesystem::path& path, std::uintmax_t limit);

}  // namespace mirvak
