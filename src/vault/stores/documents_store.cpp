/*
 * Keeps documents in the SQLite table "documents" through short functions that share only the
 * vault's connection. Each call prepares a statement, binds its parameters, runs or steps it, and
 * returns at the first failing step, so a partly filled value never reaches the caller. The list
 * query feeds its rows through one row reader, which ties the query's column order to that reader.
 * The update and the delete both end in a helper that turns a change count of zero into the
 * missing-document failure.
 */
#include "vault/stores/documents_store.h"

#include <utility>

#include "base/time_text.h"
#include "platform/uuid.h"

namespace mirvak {
namespace {

// Runs a statement that changes at most the row `id`; "belge bulunamadı" when it changed none.
Result<void> require_changed_row(Vault& vault, Statement& statement) {
  // The run comes first because the count read below describes the last completed write on the
  // connection, not this statement object. A failed run must return here, or the count of some
  // earlier write would be taken for this one.
  if (auto ran = statement.run(); !ran) return ran.error();
  // SQLite counts a matched row as changed even when the new values equal the old ones, so saving
  // a document without edits gives 1 and succeeds. Zero therefore means that no row had the id.
  if (vault.connection().changes() == 0) return AppError::other(std::string(kDocumentNotFound));
  return ok();
}

}  // namespace

// Draws the id and the time before preparing the insert, so a failure to get an id leaves the
// database untouched. The views in `document` need to stay valid only for the length of this call.
Result<std::string> create_document(Vault& vault, const Clock& clock, const NewDocument& document) {
  auto id = new_uuid_v4();
  if (!id) return id.error();
  const std::string now = rfc3339_utc(clock.now());
  auto statement = vault.connection().prepare(
      R"sql(INSERT INTO documents
                (id, conversation_id, message_id, title, content, masked, created_at, updated_at)
             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7))sql");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, *id); !bound) return bound.error();
  if (auto bound = statement->bind_text(2, document.conversation_id); !bound) return bound.error();
  if (auto bound = statement->bind_optional_text(3, document.message_id); !bound) {
    return bound.error();
  }
  if (auto bound = statement->bind_text(4, document.title); !bound) return bound.error();
  if (auto bound = statement->bind_text(5, document.content); !bound) return bound.error();
  if (auto bound = statement->bind_optional_text(6, document.masked); !bound) return bound.error();
  // ?7 appears twice in the VALUES list, so this one binding fills both created_at and updated_at.
  if (auto bound = statement->bind_text(7, now); !bound) return bound.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  // The id is moved out only now because the binding of ?1 above still needed it.
  return std::move(*id);
}

// Columns are read by position, so their numbers must follow the SELECT list of the query that
// produced the row: 3 is the document's title, 4 the conversation's title, 5 the length. The row
// must be a current one, meaning that the last step on the statement answered true.
Result<DocumentSummary> document_summary_from_row(const Statement& row) {
  DocumentSummary summary;
  auto id = row.column_text(0);
  if (!id) return id.error();
  summary.id = std::move(*id);
  auto conversation_id = row.column_optional_text(1);
  if (!conversation_id) return conversation_id.error();
  summary.conversation_id = std::move(*conversation_id);
  auto message_id = row.column_optional_text(2);
  if (!message_id) return message_id.error();
  summary.message_id = std::move(*message_id);
  auto title = row.column_text(3);
  if (!title) return title.error();
  summary.title = std::move(*title);
  auto conversation_title = row.column_optional_text(4);
  if (!conversation_title) return conversation_title.error();
  summary.conversation_title = std::move(*conversation_title);
  auto chars = row.column_int64(5);
  if (!chars) return chars.error();
  summary.chars = *chars;
  auto created_at = row.column_text(6);
  if (!created_at) return created_at.error();
  summary.created_at = std::move(*created_at);
  auto updated_at = row.column_text(7);
  if (!updated_at) return updated_at.error();
  summary.updated_at = std::move(*updated_at);
  return summary;
}

// One query serves both uses: a none id is bound as NULL, which makes `?1 IS NULL` true for each
// row, while a given id leaves only the second test to decide. The LEFT JOIN keeps documents that
// have no conversation, with a NULL title for it; an inner join would drop them from the list.
Result<std::vector<DocumentSummary>> list_documents(
    Vault& vault, std::optional<std::string_view> conversation_id) {
  // The length is computed in the database so that no content leaves it for a list.
  auto statement = vault.connection().prepare(
      R"sql(SELECT d.id, d.conversation_id, d.message_id, d.title, c.title,
                    length(d.content), d.created_at, d.updated_at
             FROM documents d LEFT JOIN conversations c ON c.id = d.conversation_id
             WHERE ?1 IS NULL OR d.conversation_id = ?1
             ORDER BY d.updated_at DESC, d.id)sql");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_optional_text(1, conversation_id); !bound) {
    return bound.error();
  }
  std::vector<DocumentSummary> documents;
  for (;;) {
    // A step has three results: an error, false when the rows are used up, and true when a row is
    // ready to read. The list is returned only on false, so rows gathered before an error are
    // discarded.
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) return documents;
    auto summary = document_summary_from_row(*statement);
    if (!summary) return summary.error();
    documents.push_back(std::move(*summary));
  }
}

// Reads the row inline because its columns differ from those of the list: the content itself is
// here at 3, and there is neither a message id nor a masked copy. One step is enough, as the id
// picks out a single document.
Result<DocumentRecord> get_document(Vault& vault, std::string_view id) {
  auto statement = vault.connection().prepare(
      "SELECT id, conversation_id, title, content, updated_at FROM documents WHERE id = ?1");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
  auto row = statement->step();
  if (!row) return row.error();
  if (!*row) return AppError::other(std::string(kDocumentNotFound));

  DocumentRecord record;
  auto found_id = statement->column_text(0);
  if (!found_id) return found_id.error();
  record.id = std::move(*found_id);
  auto conversation_id = statement->column_optional_text(1);
  if (!conversation_id) return conversation_id.error();
  record.conversation_id = std::move(*conversation_id);
  auto title = statement->column_text(2);
  if (!title) return title.error();
  record.title = std::move(*title);
  auto content = statement->column_text(3);
  if (!content) return content.error();
  record.content = std::move(*content);
  auto updated_at = statement->column_text(4);
  if (!updated_at) return updated_at.error();
  record.updated_at = std::move(*updated_at);
  return record;
}

// The masked copy belongs to the content it was stored with, so the same statement that replaces
// the content sets it to NULL. Doing both in one UPDATE means that no failure can leave new
// content beside an old masked copy.
Result<void> update_document(Vault& vault, const Clock& clock, std::string_view id,
                             std::string_view title, std::string_view content) {
  const std::string now = rfc3339_utc(clock.now());
  auto statement = vault.connection().prepare(
      R"sql(UPDATE documents SET title = ?2, content = ?3, masked = NULL, updated_at = ?4
             WHERE id = ?1)sql");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
  if (auto bound = statement->bind_text(2, title); !bound) return bound.error();
  if (auto bound = statement->bind_text(3, content); !bound) return bound.error();
  if (auto bound = statement->bind_text(4, now); !bound) return bound.error();
  // Must directly follow the binding, with no other write between the run inside the helper and
  // its reading of the change count.
  return require_changed_row(vault, *statement);
}

Result<void> delete_document(Vault& vault, std::string_view id) {
  auto statement = vault.connection().prepare("DELETE FROM documents WHERE id = ?1");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
  return require_changed_row(vault, *statement);
}

}  // namespace mirvak
