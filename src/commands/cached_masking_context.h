#pragma once

#include "base/result.h"
#include "masking/dictionary_cache.h"
#include "masking/masking_context.h"
#include "vault/vault.h"

namespace mirvak {

// masking_context(vault) with the dictionary compiled through `cache`: the names are read from
// the vault only when the cache keeps no form of the current revision, so that masking a short
// text costs the same whatever the size of the dictionary. Fails with the error of either read.
// REQUIRES: the caller holds the vault lock for the whole call; every change of the stored
// dictionary notes itself to `cache` under that lock.
Result<MaskingContext> cached_masking_context(Vault& vault, DictionaryCache& cache);

}  // namespace mirvak
