#pragma once

#include "base/result.h"

namespace mirvak {

// Registers the encrypting page codec as SQLite's default VFS and the sqlcipher_export() SQL
// function for every new connection. Idempotent and thread-safe; call before opening a vault,
// and before any other use of SQLite in the process (SQLite then also wipes the memory it frees;
// if SQLite is already running, everything else still holds).
//
// A database file takes its key with `PRAGMA key = "x'<64 hex>'";` before its first read (a new,
// empty file is given its salt and empty first page there); without a key a file is plain SQLite.
// A wrong key, a plain SQLite file or a changed first page fails the first read with SQLite's
// "file is not a database"; any other page whose HMAC fails is refused with "database disk image
// is malformed". Pages of the file, its WAL and its rollback journal are encrypted; temporary
// files stay in memory.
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
