#pragma once

#include <cstdint>

#include "base/result.h"
#include "masking/masking_settings.h"
#include "vault/vault.h"

namespace mirvak {

// The user's settings in the vault's "settings" table. A new vault holds no rows: reading
// answers the defaults and never writes; a write replaces its one row. Each call runs one
// statement, prepared and finalised within the call; database failures come back through
// map_db_error. REQUIRES: the caller holds the vault lock.

// The stored masking settings, or the defaults while none are stored. A stored text that does
// not decode is Other holding the reader's description; it stays as it is.
Result<MaskingSettings> masking_settings(Vault& vault);

// Stores `settings` as their compact JSON text. UnknownRule holding the first rule key (in
// ascending byte order) that names no kind; nothing is written then.
Result<void> set_masking_settings(Vault& vault, const MaskingSettings& settings);

// Most minutes of inactivity before the page locks the vault; 0 means never.
inline constexpr std::uint32_t kMaxAutoLockMinutes = 1440;

// The stored auto-lock minutes: 0 when there is no row or its text is not an optional "+"
// followed by ASCII digits worth at most 4294967295. Not range-checked: a stored value above
// kMaxAutoLockMinutes comes back as it is.
Result<std::uint32_t> auto_lock_minutes(Vault& vault);

// Stores `minutes` as decimal text. Other "otomatik kilit süresi en fazla 24 saat olabilir"
// above kMaxAutoLockMinutes; the stored value is then unchanged.
Result<void> set_auto_lock_minutes(Vault& vault, std::uint32_t minutes);

}  // namespace mirvak
