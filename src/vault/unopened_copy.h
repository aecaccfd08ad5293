#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// A restored copy of a vault that no unlock has opened yet carries a mark: the file
// "vault.unopened" beside its database. The restore writes it once the copy is in place; the
// first opening removes it before the vault can take any change, so a marked copy holds nothing
// but the backup it came from and may go without the typed confirmation of a destroy. A vault
// without the mark counts as opened: restores of earlier versions never wrote one.
inline constexpr std::string_view kUnopenedCopyMarkName = "vault.unopened";

// Writes the mark in the data folder `data_dir` (owner-only). Io with the system's text.
Result<void> mark_unopened_copy(const std::filesystem::path& data_dir);

// Whether the mark is in `data_dir`; a mark whose metadata cannot be read counts as absent.
bool has_unopened_copy_mark(const std::filesystem::path& data_dir);

// Removes the mark from `data_dir`; a missing mark is no error. Io with the system's text when
// it is there and cannot be removed.
Result<void> clear_unopened_copy_mark(const std::filesystem::path& data_dir);

}  // namespace mirvak
