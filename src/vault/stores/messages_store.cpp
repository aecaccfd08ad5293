/*
 * Writes and reads conversation messages with SQL on the vault's connection. An append checks the
 * role, makes an id and a timestamp, inserts the row and then updates the parent conversation. A
 * listing steps through a select and has message_from_row turn each row into a record. That reader
 * goes by column number, so its order and the select's must change together. The first failure
 * ends a call, so a listing never answers part of its rows.
 */
#include "vault/stores/messages_store.h"

#include "base/time_text.h"
#include "platform/uuid.h"

namespace mirvak {

Result<MessageRecord> message_from_row(const Statement& row) {
  MessageRecord message;
  // Listed in column order: columns 0, 1 and 2 land in id, role and content. All three are text,
  // so a mismatch with the select would swap fields without an error.
  std::string* texts[] = {&message.id, &message.role, &message.content};
  for (int column = 0; column < 3; ++column) {
    auto text = row.column_text(column);
    if (!text) return text.error();
    *texts[column] = std::move(*text);
  }
  // The one column read as optional: a message without a sent form is still a whole record.
  auto sent = row.column_optional_text(3);
  if (!sent) return sent.error();
  message.sent_content = std::move(*sent);
  auto created = row.column_text(4);
  if (!created) return created.error();
  message.created_at = std::move(*created);
  return message;
}

Result<std::string> append_message(Vault& vault, const Clock& clock,
                                   std::string_view conversation_id, std::string_view role,
                                   std::string_view content,
                                   std::optional<std::string_view> sent_content) {
  if (role != "user" && role != "assistant") {
    return AppError::other("geçersiz rol: " + std::string(role));
  }
  auto id = new_uuid_v4();
  if (!id) return id.error();
  const std::string now = rfc3339_utc(clock.now());
  {
    // The block ends this statement's life before the update below is prepared.
    auto insert = vault.connection().prepare(
        "INSERT INTO messages (id, conversation_id, role, content, sent_content, created_at)\n"
        "             VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!insert) return insert.error();
    if (auto bound = insert->bind_text(1, *id); !bound) return bound.error();
    if (auto bound = insert->bind_text(2, conversation_id); !bound) return bound.error();
    if (auto bound = insert->bind_text(3, role); !bound) return bound.error();
    if (auto bound = insert->bind_text(4, content); !bound) return bound.error();
    if (auto bound = insert->bind_optional_text(5, sent_content); !bound) return bound.error();
    if (auto bound = insert->bind_text(6, now); !bound) return bound.error();
    if (auto ran = insert->run(); !ran) return ran.error();
  }
  // The conversation's updated_at equals its newest message's created_at.
  auto touch = vault.connection().prepare("UPDATE conversations SET updated_at = ?2 WHERE id = ?1");
  if (!touch) return touch.error();
  if (auto bound = touch->bind_text(1, conversation_id); !bound) return bound.error();
  if (auto bound = touch->bind_text(2, now); !bound) return bound.error();
  if (auto ran = touch->run(); !ran) return ran.error();
  return std::move(*id);
}

Result<std::vector<MessageRecord>> list_messages(Vault& vault, std::string_view conversation_id) {
  // Ids are random UUIDs, so messages with equal created_at come out in a stable order that need
  // not be the order they were stored in.
  auto statement = vault.connection().prepare(
      "SELECT id, role, content, sent_content, created_at FROM messages\n"
      "             WHERE conversation_id = ?1 ORDER BY created_at, id");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, conversation_id); !bound) return bound.error();
  std::vector<MessageRecord> messages;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) return messages;
    auto message = message_from_row(*statement);
    if (!message) return message.error();
    messages.push_back(std::move(*message));
  }
}

}  // namespace mirvak
