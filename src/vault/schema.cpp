/*
 * Holds the SQL scripts that build the vault's tables step by step, and the code that applies
 * them. migrate_schema reads the number stored in user_version, runs each later script in
 * ascending order and stores the new number. The scripts build on one another: later ones alter or
 * reference tables that the first one creates, so they cannot be reordered or skipped.
 */
#include "vault/schema.h"

#include <algorithm>
#include <string>

#include "vault/db_error.h"
#include "vault/transaction.h"

namespace mirvak {
namespace {

// The foreign keys decide what outlives a conversation: messages and mask entries are deleted with
// it, while a vault file stays with a NULL conversation_id. SQLite acts on them only when foreign
// key enforcement is on for the connection. In mask_entries both UNIQUE rules are per
// conversation, so the same token may stand for different values in two conversations.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE conversations (
    id          TEXT PRIMARY KEY,
    title       TEXT NOT NULL,
    -- 'local' cihazda kalir, 'cloud' bulut kopyasi da var
    locality    TEXT NOT NULL DEFAULT 'local',
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL
);

CREATE TABLE messages (
    id              TEXT PRIMARY KEY,
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    role            TEXT NOT NULL CHECK (role IN ('user','assistant')),
    -- Gercek, maskelenmemis metin. Yalnizca kasada durur.
    content         TEXT NOT NULL,
    created_at      TEXT NOT NULL
);
CREATE INDEX idx_messages_conversation ON messages(conversation_id, created_at);

-- Jeton <-> gercek deger eslemesi. Bu tablo hicbir kosulda disari cikmaz.
CREATE TABLE mask_entries (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    token           TEXT NOT NULL,
    real_value      TEXT NOT NULL,
    -- Turkce-duyarli kucultulmus arama anahtari (fold_key)
    real_key        TEXT NOT NULL,
    kind            TEXT NOT NULL,
    created_at      TEXT NOT NULL,
    UNIQUE (conversation_id, token),
    UNIQUE (conversation_id, real_key)
);

CREATE TABLE vault_files (
    id              TEXT PRIMARY KEY,
    conversation_id TEXT REFERENCES conversations(id) ON DELETE SET NULL,
    name            TEXT NOT NULL,
    kind            TEXT NOT NULL,
    status          TEXT NOT NULL,
    extracted_chars INTEGER,
    size_bytes      INTEGER NOT NULL,
    created_at      TEXT NOT NULL
);

-- Taraf adlari sozlugu: kisi adi tespitinin en guvenilir kaynagi.
CREATE TABLE dictionary (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    value      TEXT NOT NULL,
    value_key  TEXT NOT NULL UNIQUE,
    kind       TEXT NOT NULL,
    created_at TEXT NOT NULL
);

CREATE TABLE settings (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";

// The column is nullable because rows written before this version have no value for it; they read
// as NULL.
constexpr std::string_view kVersion2 = R"sql(
ALTER TABLE messages ADD COLUMN sent_content TEXT;
)sql";

// As in version 2, the added columns are nullable: files stored earlier hold NULL in all four.
constexpr std::string_view kVersion3 = R"sql(
ALTER TABLE vault_files ADD COLUMN content BLOB;
ALTER TABLE vault_files ADD COLUMN text TEXT;
ALTER TABLE vault_files ADD COLUMN method TEXT;
ALTER TABLE vault_files ADD COLUMN error TEXT;
CREATE INDEX idx_vault_files_conversation ON vault_files(conversation_id, created_at);
)sql";

// Both links are SET NULL, so a document survives the deletion of its message as well as of its
// conversation.
constexpr std::string_view kVersion4 = R"sql(
CREATE TABLE documents (
    id              TEXT PRIMARY KEY,
    conversation_id TEXT REFERENCES conversations(id) ON DELETE SET NULL,
    message_id      TEXT REFERENCES messages(id) ON DELETE SET NULL,
    title           TEXT NOT NULL,
    content         TEXT NOT NULL,
    masked          TEXT,
    created_at      TEXT NOT NULL,
    updated_at      TEXT NOT NULL
);
CREATE INDEX idx_documents_conversation ON documents(conversation_id, created_at);
)sql";

// Accepts ASCII letters, digits and underscores with no leading digit: "yedek" passes, while
// "2yedek", "a.b" and the empty name do not.
bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !digit(c)) return false;
  }
  return true;
}

}  // namespace

// Raising kSchemaVersion needs a matching case here; without one, migrate_schema would get the
// empty default text for that version.
std::string_view schema_script(std::int64_t version) {
  switch (version) {
    case 1:
      return kVersion1;
    case 2:
      return kVersion2;
    case 3:
      return kVersion3;
    case 4:
      return kVersion4;
    default:
      return {};
  }
}

// SQLite reports 0 for a database whose user_version was never set, so a new vault counts as
// version 0.
Result<std::int64_t> read_user_version(Connection& connection) {
  auto statement = connection.prepare("PRAGMA user_version");
  if (!statement) return statement.error();
  if (auto row = statement->step_to_row(); !row) return row.error();
  return statement->column_int64(0);
}

Result<void> write_user_version(Connection& connection, std::optional<std::string_view> schema,
                                std::int64_t value) {
  // A pragma takes no bound parameters, so the name goes into the text: only a plain
  // identifier may.
  std::string sql = "PRAGMA ";
  if (schema) {
    if (!is_plain_identifier(*schema)) return map_db_error("invalid schema name");
    sql.append(*schema).append(".");
  }
  sql.append("user_version=").append(std::to_string(value));
  return connection.execute(sql);
}

Result<void> migrate_schema(Connection& connection) {
  auto version = read_user_version(connection);
  if (!version) return version.error();
  if (*version >= kSchemaVersion) return ok();

  // One transaction: a script failing half-way must not leave objects behind that the next
  // opening would fail to create again.
  auto transaction = Transaction::begin(connection);
  if (!transaction) return transaction.error();
  // Version 0 runs scripts 1 to 4, version 2 runs only 3 and 4. A negative version is treated as
  // 0, so the loop never asks for a script below 1.
  for (std::int64_t next = std::max<std::int64_t>(*version, 0) + 1; next <= kSchemaVersion;
       ++next) {
    if (auto ran = connection.execute(schema_script(next)); !ran) return ran.error();
  }
  // user_version lives in the database file and is covered by the transaction, so the number and
  // the tables change together or not at all.
  if (auto written = write_user_version(connection, std::nullopt, kSchemaVersion); !written) {
    return written.error();
  }
  return transaction->commit();
}

}  // namespace mirvak
