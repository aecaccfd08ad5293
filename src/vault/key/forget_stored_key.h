#pragma once

#include <filesystem>

#include "base/result.h"
#include "platform/credential_store.h"

namespace mirvak {

// Deletes the vault key's credential entry, whatever its state (every failure of the store is
// ignored), and removes the key record file at `record_path` when it exists. Io when the file
// exists and cannot be removed; success when there was nothing to forget.
Result<void> forget_stored_key(CredentialStore& store, const std::filesystem::path& record_path);

}  // namespace mirvak
