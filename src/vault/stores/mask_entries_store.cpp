/*
 * Loads and extends the table that links placeholders to real values, one conversation at a time.
 * Loading turns the rows back into entries and hands them to a MaskSession; adding writes entries
 * with a fold key computed here from the real value, through one statement reused for the whole
 * list.
 */
#include "vault/stores/mask_entries_store.h"

#include <string>
#include <utility>
#include <vector>

#include "base/time_text.h"
#include "masking/turkish_fold.h"

namespace mirvak {

Result<MaskSession> load_mask_entries(Vault& vault, std::string_view conversation_id) {
  auto statement = vault.connection().prepare(
      "SELECT token, real_value, kind FROM mask_entries\n"
      "             WHERE conversation_id = ?1 ORDER BY id");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, conversation_id); !bound) return bound.error();
  std::vector<MaskEntry> entries;
  // Leaves by `break` when the rows run out, so the session is built once, from the complete list;
  // an error returns before that.
  for (;;) {
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) break;
    auto kind_name = statement->column_text(2);
    if (!kind_name) return kind_name.error();
    const auto kind = entity_kind_from_name(*kind_name);
    // The kind is checked before the other columns are read, so a row with an unknown kind is
    // passed over without touching its token or value.
    if (!kind) continue;
    auto token = statement->column_text(0);
    if (!token) return token.error();
    auto real = statement->column_text(1);
    if (!real) return real.error();
    entries.push_back(make_mask_entry(std::move(*token), std::move(*real), *kind));
  }
  return MaskSession::from_entries(std::move(entries));
}

Result<void> add_mask_entries(Vault& vault, const Clock& clock, std::string_view conversation_id,
                              std::span<const MaskEntry> entries) {
  if (entries.empty()) return ok();
  // The conflict clause names only the token's uniqueness, so other constraints still fail. If
  // "Ayşe" is stored under one token, "AYŞE" under another folds to the same key and gives an
  // error, while a repeated token is passed over and the first stored value stays.
  auto statement = vault.connection().prepare(
      "INSERT INTO mask_entries\n"
      "                 (conversation_id, token, real_value, real_key, kind, created_at)\n"
      "             VALUES (?1, ?2, ?3, ?4, ?5, ?6)\n"
      "             ON CONFLICT (conversation_id, token) DO NOTHING");
  if (!statement) return statement.error();
  for (const MaskEntry& entry : entries) {
    // A statement that ran to its end takes no bindings until it is reset.
    statement->reset();
    if (auto bound = statement->bind_text(1, conversation_id); !bound) return bound.error();
    if (auto bound = statement->bind_text(2, entry.token); !bound) return bound.error();
    if (auto bound = statement->bind_text(3, entry.real); !bound) return bound.error();
    // The key is derived from the same value bound to ?3, so the two columns cannot disagree.
    if (auto bound = statement->bind_text(4, fold_key(entry.real)); !bound) return bound.error();
    if (auto bound = statement->bind_text(5, entity_kind_name(entry.kind)); !bound) {
      return bound.error();
    }
    if (auto bound = statement->bind_text(6, rfc3339_utc(clock.now())); !bound) {
      return bound.error();
    }
    if (auto ran = statement->run(); !ran) return ran.error();
  }
  return ok();
}

}  // namespace mirvak
