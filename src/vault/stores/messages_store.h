#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/clock.h"
#include "vault/statement.h"
#include "vault/vault.h"

namespace mirvak {

// One message as the page receives it. `content` is the real text, kept only in the vault;
// `sent_content` is the form that went to the cloud, absent for a message stored without one.
struct MessageRecord {
  std::string id;
  std::string role;  // "user" or "assistant"
  std::string content;
  std::optional<std::string> sent_content;
  std::string created_at;

  bool operator==(const MessageRecord&) const = default;
};

// Operations on the "messages" table of the open vault. Each prepares, runs and finalises its
// statements within the call; database failures come back through map_db_error.
// REQUIRES: the caller holds the vault lock.

// Stores a new message stamped with one reading of `clock`, then sets the conversation's
// updated_at to the same time, and answers the message's id. The role must be exactly "user"
// or "assistant", else Other "geçersiz rol: {role}" and nothing runs. An unknown conversation
// fails in the insert (Database "FOREIGN KEY constraint failed") and nothing is stored. The two
// statements share no transaction: when the second fails, its error is answered and the
// message stays stored.
Result<std::string> append_message(Vault& vault, const Clock& clock,
                                   std::string_view conversation_id, std::string_view role,
                                   std::string_view content,
                                   std::optional<std::string_view> sent_content);

// The conversation's messages, oldest first (created_at, ties by id); empty for an unknown id.
Result<std::vector<MessageRecord>> list_messages(Vault& vault, std::string_view conversation_id);

// Reads columns 0-4 (id, role, content, sent_content, created_at) of the current row.
Result<MessageRecord> message_from_row(const Statement& row);

}  // namespace mirvak
