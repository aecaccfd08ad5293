#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace mirvak {

// Who may read a written file: the owner only (0600), or as an ordinary document (the permission
// bits of the replaced file when it is a regular file of the user's own; otherwise, as for a new
// file, what the user's umask leaves of 0666, as any new file the user makes).
enum class FileAccess { OwnerOnly, Document };

// Replaces the content of the file at `path` with `bytes`, or creates it with `access`. The bytes
// go to a new temporary file in the same folder, which is flushed to disk and then renamed over
// `path`; the folder is then flushed as far as the system allows. A link at `path` is replaced
// itself; what it leads to is never written. A crash at any point leaves
// either the old file or the new one, whole. REQUIRES: the parent folder exists. On failure: Io
// with the system's text; the old file is unchanged and the temporary file is removed.
Result<void> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          FileAccess access = FileAccess::OwnerOnly);

// For content that another writer (such as SQLite) fills in place before it takes the target's
// name: a new, empty, owner-only file in the folder of `target`, under a name of its own.
// REQUIRES: the parent folder exists. Io with the system's text on failure.
Result<std::filesystem::path> create_file_beside(const std::filesystem::path& target);

// Removes what writes to `target` killed part-way left beside it: regular files of the user's
// own under the temporary names replace_file and create_file_beside give. Links (never
// followed), folders and other people's files stay. Best effort: nothing is reported.
void remove_leftovers_beside(const std::filesystem::path& target);

// A new, empty, owner-only file at exactly `path`, for a caller that names its temporary files
// itself. REQUIRES: the parent folder exists. Io with the system's text on failure (EEXIST's
// when something already has the name; it is left as it is).
Result<void> create_new_file(const std::filesystem::path& path);

// Flushes the filled file `written` to disk and renames it over `target`, replacing whatever
// file is there; then flushes the folder as far as the system allows. Io with the system's text
// on failure; `written` is then left for the caller to remove.
Result<void> commit_file_over(const std::filesystem::path& written,
                              const std::filesystem::path& target);

// As commit_file_over, but never replaces: false, with nothing moved, when something already
// has the name `target` (the check and the move are one step of the file system).
Result<bool> commit_file_if_absent(const std::filesystem::path& written,
                                   const std::filesystem::path& target);

// Writes the bytes of the file `source` into the existing file `target`, replacing its content.
// Io with the system's text on failure.
Result<void> copy_file_content(const std::filesystem::path& source,
                               const std::filesystem::path& target);

}  // namespace mirvak
