#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/secret.h"
#include "vault/vault.h"

namespace mirvak {

// A backup is an encrypted copy of the vault's database under the vault's own key, so it opens
// only with that key (the key of the vault's recovery phrase).

// The file extension of backups, without the dot.
inline constexpr std::string_view kBackupExtension = "mirvakkasa";
// A file smaller than this is no backup.
inline constexpr std::uintmax_t kSmallestBackupBytes = 1024;

// The refusal of a target that could touch the vault's own files.
inline constexpr std::string_view kBackupOverVaultMessage =
    "yedek kasanın kendisinin üzerine yazılamaz";
inline constexpr std::string_view kBackupPathNotTextMessage =
    "yedek yolu geçersiz karakter içeriyor";
inline constexpr std::string_view kNotABackupMessage = "dosya bir kasa yedeği değil";
inline constexpr std::string_view kPlainDatabaseMessage =
    "dosya şifresiz bir veritabanı — Mirvak kasa yedeği değil";

// Writes the backup of the open vault to `target`: the schema, rows and AUTOINCREMENT counters
// of its main database, and its user_version, in a file keyed with the vault's key.
//
// The target is resolved first (links, "." and ".."); a target in the vault's folder or below
// it, or one that is the same file as any file in that folder, is refused with Other
// kBackupOverVaultMessage and nothing is touched; so is one whose link leads there. The copy is
// written into a new file beside the target (under backup_temporary_path's name), with no
// journal on disk, and renamed over it only once it is complete, so a failure leaves an earlier
// file at the target as it was, and no partial file anywhere. A link at the target's name is
// replaced itself: what it leads to is never written.
// What a backup killed part-way left in the target's folder (files of a backup's temporary name
// under this vault's key, and SQLite's side files of them) is removed first; no other file there
// is touched.
// Errors: Io kBackupPathNotTextMessage for a path that is not UTF-8 text; Io with the system's
// text for the file work; Other saying so in Turkish when SQLite cannot open the new file; the
// database's error through map_db_error for the copy.
// Holds the vault's connection for the whole copy (the caller holds the vault lock).
Result<void> backup_vault_to(Vault& vault, const std::filesystem::path& target);

// The name a backup to `target` is written under before it takes the target's name, in the
// target's folder: ".", the target's name (cut to at most 200 bytes at a character boundary),
// ".", `nonce` as 8 hexadecimal digits, "." and a tag of 16: the start of the HMAC-SHA256 under
// the vault's `key` of the cut name and the nonce. Only a name whose tag is right under the open
// vault's key is ever taken for a backup's leftover, so no file of anyone else is. Other (the
// library's failure) when the tag cannot be made.
Result<std::filesystem::path> backup_temporary_path(const Secret& key,
                                                    const std::filesystem::path& target,
                                                    std::uint32_t nonce);

// Whether the file at `path` may be put in place as a vault: it must be at least
// kSmallestBackupBytes long (else Other kNotABackupMessage) and must not begin with the header of
// an unencrypted SQLite database (else Other kPlainDatabaseMessage). Io with the system's text
// when the file cannot be read. The key is not tried.
Result<void> check_backup_file(const std::filesystem::path& path);

// Puts a copy of the file `source` in place as the vault file `vault_path`, which must be
// absent. Side files left beside `vault_path` by an earlier vault ("-wal", "-shm", "-journal")
// are removed first so that SQLite cannot replay them into the copy, and so are the copies that
// restores killed part-way left (remove_leftovers_beside); the bytes go to a new
// file beside `vault_path`, which takes the name only if nothing has it by then.
// VaultAlreadyExists, with nothing changed, when something is at `vault_path`; Io with the
// system's text otherwise.
Result<void> install_backup_file(const std::filesystem::path& source,
                                 const std::filesystem::path& vault_path);

}  // namespace mirvak
