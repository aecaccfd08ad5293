#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "masking/entity_kind.h"
#include "masking/masking_context.h"
#include "platform/clock.h"
#include "vault/vault.h"

namespace mirvak {

// The user's party-name dictionary: the vault table "dictionary", one row per name, unique by
// the name's fold key. Each call runs one statement, prepared and finalised within the call;
// database failures come back through map_db_error. REQUIRES: the caller holds the vault lock.

// Every name, oldest first (created_at, ties by id). A row whose kind names none of the seven
// kinds is skipped.
Result<std::vector<DictionaryEntry>> list_dictionary(Vault& vault);

// Stores `value` without its surrounding white space (inner white space is kept) under its fold
// key, stamped with `clock`. A name whose fold key is already stored replaces that entry's
// spelling and kind and keeps its created_at, so it keeps its place in the list. Other
// "boş ad eklenemez" when nothing but white space is left; nothing is written then.
Result<void> add_dictionary_entry(Vault& vault, const Clock& clock, std::string_view value,
                                  EntityKind kind);

// Deletes the entry whose fold key equals the fold key of `value` as given: letter case
// (Turkish casing included) and white space make no difference. A name that is not stored
// changes nothing and succeeds.
Result<void> remove_dictionary_entry(Vault& vault, std::string_view value);

}  // namespace mirvak
