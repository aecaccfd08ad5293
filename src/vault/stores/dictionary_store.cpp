/*
 * Keeps the names of the dictionary table together with their kinds. A row is identified by the
 * fold_key of its name, not by its spelling, so adding and removing must both use that function;
 * spellings that fold to one key share a single row.
 */
#include "vault/stores/dictionary_store.h"

#include <utility>

#include "base/time_text.h"
#include "base/white_space.h"
#include "masking/turkish_fold.h"

namespace mirvak {

Result<std::vector<DictionaryEntry>> list_dictionary(Vault& vault) {
  auto statement =
      vault.connection().prepare("SELECT value, kind FROM dictionary ORDER BY created_at, id");
  if (!statement) return statement.error();
  std::vector<DictionaryEntry> entries;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) return entries;
    auto kind_name = statement->column_text(1);
    if (!kind_name) return kind_name.error();
    const auto kind = entity_kind_from_name(*kind_name);
    // A kind name that entity_kind_from_name does not know hides the entry from the list; the row
    // itself stays in the table.
    if (!kind) continue;
    auto value = statement->column_text(0);
    if (!value) return value.error();
    entries.push_back(DictionaryEntry{std::move(*value), *kind});
  }
}

Result<void> add_dictionary_entry(Vault& vault, const Clock& clock, std::string_view value,
                                  EntityKind kind) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) return AppError::other("boş ad eklenemez");
  // Adding a name whose key already exists replaces its spelling and kind but keeps id and
  // created_at, so the entry holds its place in the listing order.
  auto statement = vault.connection().prepare(
      "INSERT INTO dictionary (value, value_key, kind, created_at) VALUES (?1, ?2, ?3, ?4)\n"
      "             ON CONFLICT(value_key) DO UPDATE SET value = excluded.value,"
      " kind = excluded.kind");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, trimmed); !bound) return bound.error();
  // The folded key is a temporary that ends with this statement; bind_text has SQLite copy it.
  if (auto bound = statement->bind_text(2, fold_key(trimmed)); !bound) return bound.error();
  if (auto bound = statement->bind_text(3, entity_kind_name(kind)); !bound) return bound.error();
  if (auto bound = statement->bind_text(4, rfc3339_utc(clock.now())); !bound) {
    return bound.error();
  }
  return statement->run();
}

// value_key is unique, so at most one row goes. The changed rows are not counted, and removing an
// unknown name succeeds.
Result<void> remove_dictionary_entry(Vault& vault, std::string_view value) {
  auto statement = vault.connection().prepare("DELETE FROM dictionary WHERE value_key = ?1");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, fold_key(value)); !bound) return bound.error();
  return statement->run();
}

}  // namespace mirvak
