#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// A restored copy of a vault that no unlock has opened yet carries a mark: the file
// "vault.unopened" beside its database, holding the size of the restored file and a digest of
// its first page. The restore writes it once the copy is in place; the first opening removes it
// before the vault can take any change, so a marked copy holds nothing but the backup it came
// from and may go without the typed confirmation of a destroy. A vault without a mark that
// matches it counts as opened: restores of earlier versions never wrote one.
inline constexpr std::string_view kUnopenedCopyMarkName = "vault.unopened";

// Writes the mark of the vault file `vault_file` beside it (owner-only). Io with the system's
// text; Other when the file cannot be digested.
Result<void> mark_unopened_copy(const std::filesystem::path& vault_file);

// Whether `vault_file` carries its mark: a regular file of the user's own, never reached through
// a link, whose size and digest are those of `vault_file` now. Anything else under the mark's
// name but a folder (a mark of another file, a link, another user's file) is removed, best
// effort; a folder is no mark and is left. Any failure counts as no mark.
bool has_unopened_copy_mark(const std::filesystem::path& vault_file);

// Removes the mark of `vault_file`; a missing mark, or a folder under its name, is no error. Io
// with the system's text when something else is there and cannot be removed.
Result<void> clear_unopened_copy_mark(const std::filesystem::path& vault_file);

}  // namespace mirvak
