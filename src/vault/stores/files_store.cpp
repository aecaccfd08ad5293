/*
 * Stores imported files in the SQLite table "vault_files" and moves them through their processing
 * states. A file enters as "processing" and leaves that state as "ready" or "failed" when an
 * extraction's outcome is written; a new extraction takes it back, and a sweep fails those left
 * behind. Most calls go through one helper that prepares a statement and binds its first
 * parameter, then bind the rest themselves. Two row readers depend on the column order of the
 * queries that feed them.
 */
#include "vault/stores/files_store.h"

#include <utility>

#include "base/time_text.h"
#include "base/utf8.h"
#include "platform/uuid.h"

namespace mirvak {
namespace {

// Used both by the delete, which learns of a missing row from the change count, and by the start
// of a new extraction, which learns of it from an empty SELECT.
constexpr std::string_view kFileNotFound = "dosya bulunamadı";
constexpr std::string_view kNoOriginalBytes = "dosyanın özgün hâli kasada yok";

// Prepares `sql` and binds ?1 = `id`.
Result<Statement> prepare_with_id(Vault& vault, std::string_view sql, std::string_view id) {
  // The value bound to ?1 need not be a file id: ready_file_texts passes a conversation id.
  // Parameters from ?2 upwards are left to the caller, who must bind them before the statement
  // runs.
  auto statement = vault.connection().prepare(sql);
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
  return statement;
}

}  // namespace

// Fields are filled in three groups by type, not in column order. Each pointer array is paired by
// index with an array of column numbers, so an entry added to one needs its partner at the same
// place in the other, and the loop bound must grow with them.
Result<VaultFileInfo> file_info_from_row(const Statement& row) {
  VaultFileInfo file;
  std::string* texts[] = {&file.id, &file.name, &file.kind, &file.status, &file.created_at};
  const int text_columns[] = {0, 2, 3, 4, 9};
  // For example, i = 1 reads column 2 into `name`, and i = 4 reads column 9 into `created_at`.
  for (int i = 0; i < 5; ++i) {
    auto text = row.column_text(text_columns[i]);
    if (!text) return text.error();
    *texts[i] = std::move(*text);
  }
  std::optional<std::string>* optional_texts[] = {&file.conversation_id, &file.method, &file.error};
  const int optional_text_columns[] = {1, 7, 8};
  // These columns may be NULL, which gives an empty optional instead of an error: i = 0 reads
  // column 1 into `conversation_id`, i = 1 column 7 into `method`, and i = 2 column 8 into
  // `error`.
  for (int i = 0; i < 3; ++i) {
    auto text = row.column_optional_text(optional_text_columns[i]);
    if (!text) return text.error();
    *optional_texts[i] = std::move(*text);
  }
  // The character count is optional because a file has none until an extraction has succeeded; the
  // byte size is written at import and so is required.
  auto chars = row.column_optional_int64(5);
  if (!chars) return chars.error();
  file.extracted_chars = *chars;
  auto size = row.column_int64(6);
  if (!size) return size.error();
  file.size_bytes = *size;
  return file;
}

Result<FileText> file_text_from_row(const Statement& row) {
  auto name = row.column_text(0);
  if (!name) return name.error();
  auto text = row.column_text(1);
  if (!text) return text.error();
  return FileText{std::move(*name), std::move(*text)};
}

// The status is written as a literal in the SQL and must stay equal to kFileProcessing, as the
// other calls select and compare on the same word. Text, count, method and error are not named in
// the insert, since only an extraction gives them.
Result<std::string> add_file(Vault& vault, const Clock& clock,
                             std::optional<std::string_view> conversation_id, std::string_view name,
                             std::string_view kind, std::span<const std::uint8_t> content) {
  auto id = new_uuid_v4();
  if (!id) return id.error();
  const std::string created_at = rfc3339_utc(clock.now());
  auto statement = vault.connection().prepare(
      "INSERT INTO vault_files\n"
      "                (id, conversation_id, name, kind, status, size_bytes, content, created_at)\n"
      "             VALUES (?1, ?2, ?3, ?4, 'processing', ?5, ?6, ?7)");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, *id); !bound) return bound.error();
  if (auto bound = statement->bind_optional_text(2, conversation_id); !bound) return bound.error();
  if (auto bound = statement->bind_text(3, name); !bound) return bound.error();
  if (auto bound = statement->bind_text(4, kind); !bound) return bound.error();
  // The size is taken from the span itself, so it agrees with the stored bytes: a span of 3 bytes
  // stores 3.
  if (auto bound = statement->bind_int64(5, static_cast<std::int64_t>(content.size())); !bound) {
    return bound.error();
  }
  if (auto bound = statement->bind_blob(6, content); !bound) return bound.error();
  if (auto bound = statement->bind_text(7, created_at); !bound) return bound.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  return id;
}

Result<std::vector<VaultFileInfo>> list_files(Vault& vault,
                                              std::optional<std::string_view> conversation_id) {
  auto statement = vault.connection().prepare(
      "SELECT id, conversation_id, name, kind, status, extracted_chars, size_bytes,\n"
      "                    method, error, created_at\n"
      "             FROM vault_files\n"
      "             WHERE ?1 IS NULL OR conversation_id = ?1\n"
      "             ORDER BY created_at DESC, id");
  if (!statement) return statement.error();
  // A none id is bound as NULL and turns the filter off, so the same query also lists the whole
  // vault, including files that belong to no conversation.
  if (auto bound = statement->bind_optional_text(1, conversation_id); !bound) return bound.error();
  std::vector<VaultFileInfo> files;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) return files;
    auto file = file_info_from_row(*statement);
    if (!file) return file.error();
    files.push_back(std::move(*file));
  }
}

Result<std::optional<std::string>> file_text(Vault& vault, std::string_view id) {
  auto statement = prepare_with_id(vault, "SELECT text FROM vault_files WHERE id = ?1", id);
  if (!statement) return statement.error();
  auto row = statement->step();
  if (!row) return row.error();
  // A missing row gives the same empty optional as a NULL text, so a caller cannot tell the two
  // apart from this answer.
  if (!*row) return std::optional<std::string>();
  return statement->column_optional_text(0);
}

Result<void> move_file(Vault& vault, std::string_view id, std::string_view conversation_id) {
  auto statement =
      prepare_with_id(vault, "UPDATE vault_files SET conversation_id = ?2 WHERE id = ?1", id);
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(2, conversation_id); !bound) return bound.error();
  // The change count is not read here, unlike in delete_file, which is why an unknown file id
  // counts as success.
  return statement->run();
}

Result<void> delete_file(Vault& vault, std::string_view id) {
  auto statement = prepare_with_id(vault, "DELETE FROM vault_files WHERE id = ?1", id);
  if (!statement) return statement.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  // Has to be read right after the run, before another write on the connection replaces the count.
  if (vault.connection().changes() == 0) return AppError::other(std::string(kFileNotFound));
  return ok();
}

// Works in two steps, a read and then an update, and returns the bytes only if both succeed. Each
// check that can refuse the file comes before the update, so a refused file keeps its old status
// and error.
Result<FileForProcessing> begin_file_processing(Vault& vault, std::string_view id) {
  FileForProcessing file;
  {
    // The inner scope ends the SELECT before the UPDATE is prepared, so no open cursor remains on
    // the row about to change. The name and bytes outlive it because they are moved into `file`.
    auto statement =
        prepare_with_id(vault, "SELECT name, content FROM vault_files WHERE id = ?1", id);
    if (!statement) return statement.error();
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) return AppError::other(std::string(kFileNotFound));
    auto name = statement->column_text(0);
    if (!name) return name.error();
    auto content = statement->column_optional_blob(1);
    if (!content) return content.error();
    // Rows stored before the bytes were kept cannot be extracted again.
    if (!content->has_value()) return AppError::other(std::string(kNoOriginalBytes));
    file.name = std::move(*name);
    // The first star opens the Result and the second the optional; both were checked above.
    file.bytes = std::move(**content);
  }
  auto statement = prepare_with_id(
      vault, "UPDATE vault_files SET status = 'processing', error = NULL WHERE id = ?1", id);
  if (!statement) return statement.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  return file;
}

// Either branch sets status, text, count, method and error in a single UPDATE, so a row never
// mixes the results of two extractions. Success clears an old error, and failure clears the text
// of an earlier success.
Result<void> finish_file_processing(Vault& vault, std::string_view id,
                                    const ExtractionOutcome& outcome) {
  if (const auto* extracted = std::get_if<ExtractedFileText>(&outcome)) {
    auto statement = prepare_with_id(
        vault,
        "UPDATE vault_files SET status = 'ready', text = ?2, extracted_chars = ?3,\n"
        "                    method = ?4, error = NULL WHERE id = ?1",
        id);
    if (!statement) return statement.error();
    if (auto bound = statement->bind_text(2, extracted->text); !bound) return bound.error();
    // Counts characters, not bytes: "çay" takes 4 bytes in UTF-8 but counts as 3. This differs
    // from size_bytes, which measures the imported file.
    if (auto bound =
            statement->bind_int64(3, static_cast<std::int64_t>(character_count(extracted->text)));
        !bound) {
      return bound.error();
    }
    if (auto bound = statement->bind_text(4, extracted->used_ocr ? "ocr" : "text"); !bound) {
      return bound.error();
    }
    return statement->run();
  }
  auto statement = prepare_with_id(
      vault,
      "UPDATE vault_files SET status = 'failed', text = NULL, extracted_chars = NULL,\n"
      "                    method = NULL, error = ?2 WHERE id = ?1",
      id);
  if (!statement) return statement.error();
  // The variant has two alternatives and the first was ruled out above, so the string with the
  // failure message is what remains.
  if (auto bound = statement->bind_text(2, std::get<std::string>(outcome)); !bound) {
    return bound.error();
  }
  return statement->run();
}

Result<std::uint64_t> fail_interrupted_files(Vault& vault,
                                             const std::set<std::string>& spared_ids) {
  // The spared ids travel as one JSON array, so the statement keeps a single parameter
  // however many extractions are running.
  Json spared = Json::array();
  for (const auto& id : spared_ids) spared.push_back(id);
  // json_each turns the array back into rows for NOT IN. With "a" and "b" spared and rows "a" and
  // "c" processing, only "c" is failed and the answer is 1. An empty set becomes [], which
  // excludes nothing, so each processing row is failed.
  auto statement = vault.connection().prepare(
      "UPDATE vault_files SET status = 'failed',\n"
      "                error = 'Uygulama kapandığında işleniyordu — yeniden deneyin.'\n"
      "             WHERE status = 'processing'\n"
      "               AND id NOT IN (SELECT value FROM json_each(?1))");
  if (!statement) return statement.error();
  // The arguments give compact output, leave non-ASCII characters as they are, and replace invalid
  // UTF-8; the default handler would throw on it.
  if (auto bound =
          statement->bind_text(1, spared.dump(-1, ' ', false, Json::error_handler_t::replace));
      !bound)
    return bound.error();
  if (auto ran = statement->run(); !ran) return ran.error();
  // Counts the rows matched by this UPDATE alone, so it is read before any other write.
  return static_cast<std::uint64_t>(vault.connection().changes());
}

// Requires a non-NULL text as well as the "ready" status, because the row reader takes both
// columns as required text and one unreadable row would end the whole call.
Result<std::vector<FileText>> ready_file_texts(Vault& vault, std::string_view conversation_id) {
  auto statement = prepare_with_id(
      vault,
      "SELECT name, text FROM vault_files\n"
      "             WHERE conversation_id = ?1 AND status = 'ready' AND text IS NOT NULL\n"
      "             ORDER BY created_at, id",
      conversation_id);
  if (!statement) return statement.error();
  std::vector<FileText> files;
  for (;;) {
    auto row = statement->step();
    if (!row) return row.error();
    if (!*row) return files;
    auto file = file_text_from_row(*statement);
    if (!file) return file.error();
    files.push_back(std::move(*file));
  }
}

}  // namespace mirvak
