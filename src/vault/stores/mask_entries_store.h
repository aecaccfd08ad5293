#pragma once

#include <span>
#include <string_view>

#include "base/result.h"
#include "masking/placeholders.h"
#include "platform/clock.h"
#include "vault/vault.h"

namespace mirvak {

// The placeholder table of each conversation: the vault table "mask_entries", one row per
// placeholder, holding the real value it replaced and that value's fold key. Within one
// conversation both the token and the fold key are unique. Rows are only ever added; they go
// with their conversation. Each call prepares, runs and finalises its statement within the
// call; database failures come back through map_db_error. REQUIRES: the caller holds the vault
// lock.

// The conversation's table, rows in insertion order, with each kind's display label filled in
// and the counters read from the tokens. A row whose kind names none of the seven kinds is
// skipped. An id without rows, or of no conversation, gives an empty session.
Result<MaskSession> load_mask_entries(Vault& vault, std::string_view conversation_id);

// Adds `entries` to the conversation's table in order, each stamped with its own reading of
// `clock`. An entry whose token the conversation already holds is left out. An entry whose real
// value folds to a key already stored under another token fails with Database, and so does an
// id of no conversation (the foreign key). The first failure ends the loop: the entries stored
// before it stay, so a caller that needs all or nothing runs this inside a Transaction. An
// empty list succeeds without touching the database.
Result<void> add_mask_entries(Vault& vault, const Clock& clock, std::string_view conversation_id,
                              std::span<const MaskEntry> entries);

}  // namespace mirvak
