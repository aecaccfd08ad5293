#pragma once

#include <cstdint>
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

// One line of the document list as the page receives it. The content itself is not read.
struct DocumentSummary {
  std::string id;
  std::optional<std::string> conversation_id;  // none once the conversation is deleted
  std::optional<std::string> message_id;       // none once the message is deleted
  std::string title;
  std::optional<std::string> conversation_title;  // none without a conversation
  std::int64_t chars = 0;  // characters of the content (code points before the first NUL)
  std::string created_at;
  std::string updated_at;

  bool operator==(const DocumentSummary&) const = default;
};

// One whole document, for reading, editing and export.
struct DocumentRecord {
  std::string id;
  std::optional<std::string> conversation_id;
  std::string title;
  std::string content;
  std::string updated_at;

  bool operator==(const DocumentRecord&) const = default;
};

// What a chat reply stores for one document it brought.
struct NewDocument {
  std::string_view conversation_id;
  std::optional<std::string_view> message_id;
  std::string_view title;                  // real text, placeholders replaced
  std::string_view content;                // real text
  std::optional<std::string_view> masked;  // the text as the cloud sent it
};

// Operations on the "documents" table of the open vault. Each prepares, runs and finalises
// one statement within the call, in no transaction of its own; database failures come back
// through map_db_error. REQUIRES: the caller holds the vault lock.

// Stores `document` under a new id, created_at = updated_at = one reading of `clock`, and
// answers the id. A conversation or message id that names no row fails on the foreign key
// (Database "FOREIGN KEY constraint failed") and stores nothing.
Result<std::string> create_document(Vault& vault, const Clock& clock, const NewDocument& document);

// The documents of one conversation, or of the whole vault when `conversation_id` is none;
// most recently edited first, equal times by ascending id. A row that cannot be read fails
// the whole call.
Result<std::vector<DocumentSummary>> list_documents(
    Vault& vault, std::optional<std::string_view> conversation_id);

// The document `id`; Other "belge bulunamadı" when there is none.
Result<DocumentRecord> get_document(Vault& vault, std::string_view id);

// Stores `title` and `content` as given, drops the masked copy and sets updated_at to one
// reading of `clock`. Other "belge bulunamadı" when no row has `id`.
Result<void> update_document(Vault& vault, const Clock& clock, std::string_view id,
                             std::string_view title, std::string_view content);

// Removes the document. Other "belge bulunamadı" when no row has `id`.
Result<void> delete_document(Vault& vault, std::string_view id);

// Reads columns 0-7 of the list's current row into a DocumentSummary; columns 1, 2 and 4 may
// be NULL.
Result<DocumentSummary> document_summary_from_row(const Statement& row);

// The text of the missing-document failures.
inline constexpr std::string_view kDocumentNotFound = "belge bulunamadı";

}  // namespace mirvak
