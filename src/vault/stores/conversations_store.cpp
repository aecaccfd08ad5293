/*
 * Reads and changes the conversations table through short-lived statements, each prepared, bound
 * and run within one call. The two updates share update_by_id, which answers the number of changed
 * rows and leaves the meaning of zero to its caller: a rename reports an error, a locality change
 * succeeds. Listing turns rows into summaries through conversation_from_row, which relies on the
 * column order of the SELECT.
 */
#include "vault/stores/conversations_store.h"

#include <cstdint>

#include "base/time_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "platform/uuid.h"

namespace mirvak {
namespace {

// Runs a one-row-changing statement with ?1 = `id`, ?2 = `value` and answers the changed rows.
Result<std::int64_t> update_by_id(Vault& vault, std::string_view sql, std::string_view id,
                                  std::string_view value) {
  auto statement = vault.connection().prepare(sql);
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
  if (auto bound = statement->bind_text(2, value); !bound) return bound.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  // The count belongs to the connection's latest finished change, so it is read before anything
  // else runs there.
  return vault.connection().changes();
}

}  // namespace

Result<ConversationSummary> conversation_from_row(const Statement& row) {
  ConversationSummary conversation;
  // The order of these pointers must match the SELECT list: column 0 goes to id, column 3 to
  // updated_at. A NULL or a value that is not text fails the whole row.
  std::string* fields[] = {&conversation.id, &conversation.title, &conversation.locality,
                           &conversation.updated_at};
  for (int column = 0; column < 4; ++column) {
    auto text = row.column_text(column);
    if (!text) return text.error();
    *fields[column] = std::move(*text);
  }
  return conversation;
}

Result<std::vector<ConversationSummary>> list_conversations(Vault& vault) {
  auto statement = vault.connection().prepare(
      "SELECT id, title, locality, updated_at FROM conversations\n"
      "             ORDER BY updated_at DESC, id");
  if (!statement) return statement.error();
  std::vector<ConversationSummary> conversations;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) return conversations;
    auto conversation = conversation_from_row(*statement);
    // One unreadable row fails the whole list rather than leaving a gap in it.
    if (!conversation) return conversation.error();
    conversations.push_back(std::move(*conversation));
  }
}

Result<std::string> create_conversation(Vault& vault, const Clock& clock, std::string_view title) {
  auto id = new_uuid_v4();
  if (!id) return id.error();
  const std::string now = rfc3339_utc(clock.now());
  auto statement = vault.connection().prepare(
      "INSERT INTO conversations (id, title, locality, created_at, updated_at)\n"
      "             VALUES (?1, ?2, 'local', ?3, ?3)");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, *id); !bound) return bound.error();
  if (auto bound = statement->bind_text(2, title); !bound) return bound.error();
  if (auto bound = statement->bind_text(3, now); !bound) return bound.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  // The id is handed out only after the insert has succeeded.
  return std::move(*id);
}

Result<void> rename_conversation(Vault& vault, std::string_view id, std::string_view title) {
  const std::string_view trimmed = trim_white_space(title);
  if (trimmed.empty()) return AppError::other("sohbet adı boş olamaz");
  // Trimming comes first, so outer blanks do not use up the limit. The cut counts code points, not
  // bytes: a title of 120 "ş" takes 240 bytes in UTF-8 and is kept whole.
  auto changed = update_by_id(vault, "UPDATE conversations SET title = ?2 WHERE id = ?1", id,
                              first_code_points(trimmed, kMaxConversationTitleChars));
  if (!changed) return changed.error();
  // SQLite counts a matched row even when the new title equals the old one, so zero can only mean
  // that no row has this id.
  if (*changed == 0) return AppError::other("sohbet bulunamadı");
  return ok();
}

Result<void> delete_conversation(Vault& vault, std::string_view id) {
  auto statement = vault.connection().prepare("DELETE FROM conversations WHERE id = ?1");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  // changes() counts only the row of this table, not the rows the foreign keys removed.
  if (vault.connection().changes() == 0) return AppError::other("sohbet bulunamadı");
  return ok();
}

Result<void> set_conversation_locality(Vault& vault, std::string_view id,
                                       std::string_view locality) {
  // The table has no CHECK on locality, so this comparison is what limits the column to the two
  // values. It is exact: "Cloud" is refused.
  if (locality != "local" && locality != "cloud") {
    return AppError::other("geçersiz konum: " + std::string(locality));
  }
  auto changed =
      update_by_id(vault, "UPDATE conversations SET locality = ?2 WHERE id = ?1", id, locality);
  if (!changed) return changed.error();
  return ok();
}

}  // namespace mirvak
