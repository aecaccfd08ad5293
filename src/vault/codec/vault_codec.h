#pragma once

#include "base/result.h"

namespace mirvak {

// Registers the encrypting page codec as SQLite's default VFS and the sqlcipher_export() SQL
// function for every new connection. Idempotent and thread-safe; call before opening a vault.
// A connection then takes its key with `PRAGMA key = "x'<64 hex>'";` before its first read.
Result<void> register_vault_codec();

}  // namespace mirvak
