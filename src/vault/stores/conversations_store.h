#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/clock.h"
#include "vault/statement.h"
#include "vault/vault.h"

namespace mirvak {

// One row of the conversation list as the page receives it.
struct ConversationSummary {
  std::string id;
  std::string title;
  std::string locality;  // "local" or "cloud"
  std::string updated_at;

  bool operator==(const ConversationSummary&) const = default;
};

// Operations on the "conversations" table of the open vault. Each prepares, runs and finalises
// its statements within the call; database failures come back through map_db_error.
// REQUIRES: the caller holds the vault lock.

// Every conversation, newest activity first (updated_at descending, ties by id ascending).
Result<std::vector<ConversationSummary>> list_conversations(Vault& vault);

// Stores a new "local" conversation whose created_at and updated_at are one reading of
// `clock`, and answers its id. The title is stored exactly as given, empty too.
Result<std::string> create_conversation(Vault& vault, const Clock& clock, std::string_view title);

// Sets the title to `title` without surrounding white space, cut to its first 120 characters.
// Other "sohbet adı boş olamaz" for a blank title (nothing runs), Other "sohbet bulunamadı"
// when no row has `id`. updated_at is left as it is.
Result<void> rename_conversation(Vault& vault, std::string_view id, std::string_view title);

// Deletes the conversation; its messages and placeholder rows go with it, and its files and
// documents stay without a conversation (the schema's foreign keys). Other "sohbet bulunamadı"
// when no row has `id`.
Result<void> delete_conversation(Vault& vault, std::string_view id);

// Sets the locality to exactly "local" or "cloud"; any other text is Other
// "geçersiz konum: {text}" and nothing runs. An unknown id changes nothing and succeeds.
Result<void> set_conversation_locality(Vault& vault, std::string_view id,
                                       std::string_view locality);

// Reads columns 0-3 (id, title, locality, updated_at) of the statement's current row.
Result<ConversationSummary> conversation_from_row(const Statement& row);

// Longest title a rename keeps, in Unicode scalar values.
inline constexpr std::size_t kMaxConversationTitleChars = 120;

}  // namespace mirvak
