#pragma once

#include "base/result.h"

namespace mirvak {

// The name of the codec's VFS. Only connections opened with this name go through the codec;
// SQLite's default VFS stays its own.
inline constexpr const char* kVaultCodecVfs = "mirvak-vault-codec";

// Registers the encrypting page codec as the VFS kVaultCodecVfs, the sqlcipher_export() SQL
// function for every new connection, and an allocator that makes SQLite wipe the memory it
// frees. Idempotent and thread-safe; call before opening a vault and before any other use of
// SQLite in the process: Database when SQLite was already running (the allocator can then no
// longer be installed), and every later call answers the same.
//
// A database file opened through kVaultCodecVfs takes its key with `PRAGMA key = "x'<64 hex>'";`
// before its first read (a new, empty file is given its salt and empty first page there); without a
// key a file is plain SQLite. A wrong key, a plain SQLite file or a changed first page fails the
// first read with SQLite's "file is not a database"; any other page whose HMAC fails is refused
// with "database disk image is malformed". Pages of the file, its WAL and its rollback journal are
// encrypted; temporary files stay in memory.
//
// A second file is keyed the same way, by schema name, right after it is attached and before it
// is used. SQLite parses the KEY clause of ATTACH but hands its value to no one, so:
//
//   ATTACH DATABASE ?1 AS yedek
//   PRAGMA yedek.key = "x'<64 hex>'";
//   SELECT sqlcipher_export('yedek')      -- refuses a target attached without a key
//
// Only a new (empty) file can be attached this way: SQLite reads an existing one during ATTACH.
Result<void> register_vault_codec();

}  // namespace mirvak
