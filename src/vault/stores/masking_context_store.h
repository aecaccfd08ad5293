#pragma once

#include "base/result.h"
#include "masking/masking_context.h"
#include "vault/vault.h"

namespace mirvak {

// Everything masking one text needs, read from the vault in one call: the masking settings'
// master switch, the kinds their rules turn on (rule keys that name no kind are passed over)
// and the dictionary, oldest first. Fails with the error of either read: stored masking
// settings that do not decode fail it until the settings are saved again.
// REQUIRES: the caller holds the vault lock for the whole call, so both reads see one state.
Result<MaskingContext> masking_context(Vault& vault);

}  // namespace mirvak
