/*
 * Exercises sqlcipher_export(), which copies an encrypted vault into a second database attached as
 * yedek, through real SQLite connections. The fixture opens a keyed vault in WAL mode and fills
 * it; the tests then attach a target, key it, run the export and detach before looking at the
 * file. The key has to come between ATTACH and the export, because a target without one is
 * refused. Results are judged both through SQL, by comparing row dumps and error texts, and
 * through the raw bytes of the target, which may not contain the marker text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "vault/codec_fixture.h"

namespace mirvak::testing {
namespace {

namespace fs = std::filesystem;

// Both messages rows in kSchemaAndRows begin with this same text, so finding it in a file means
// row content reached the disk in clear. The two literals must stay equal, or the holds_text
// checks would look for something the vault never held.
constexpr std::string_view kMarker = "MIRVAK-YEDEK-METNI";

// A schema of the vault's kind: AUTOINCREMENT, foreign keys with cascades, CHECK and UNIQUE
// constraints, indexes, a blob column; rows deleted so the counters run ahead of the ids.
constexpr const char* kSchemaAndRows = R"(
CREATE TABLE conversations (
    id          TEXT PRIMARY KEY,
    title       TEXT NOT NULL
);
CREATE TABLE messages (
    id              TEXT PRIMARY KEY,
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    role            TEXT NOT NULL CHECK (role IN ('user','assistant')),
    content         TEXT NOT NULL
);
CREATE INDEX idx_messages_conversation ON messages(conversation_id);
-- Jeton eslemesi
CREATE TABLE mask_entries (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
    token           TEXT NOT NULL,
    UNIQUE (conversation_id, token)
);
CREATE TABLE "odd ""name""" (x BLOB);
CREATE UNIQUE INDEX "idx odd" ON "odd ""name"""(x);
INSERT INTO conversations VALUES ('c1', 'İlk sohbet'), ('c2', 'İkinci');
INSERT INTO messages VALUES ('m1', 'c1', 'user', 'MIRVAK-YEDEK-METNI bir'),
                            ('m2', 'c2', 'assistant', 'MIRVAK-YEDEK-METNI iki');
INSERT INTO mask_entries (conversation_id, token) VALUES ('c1', 'A'), ('c1', 'B'), ('c2', 'C');
DELETE FROM mask_entries WHERE token = 'C';
INSERT INTO "odd ""name""" VALUES (x'00ff10'), (randomblob(5000));
PRAGMA user_version = 4;
)";

class SqlcipherExport : public ::testing::Test {
 protected:
  // The order matters: Connection opens through the codec's VFS, so the codec is registered first,
  // and the key is set before any statement touches a page of the file.
  void SetUp() override {
    ensure_codec();
    vault_ = std::make_unique<Connection>(dir_.path() / "vault.db");
    ASSERT_EQ(vault_->value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(vault_->exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;"
                           "PRAGMA secure_delete = ON;"),
              std::nullopt);
    ASSERT_EQ(vault_->exec(kSchemaAndRows), std::nullopt);
  }

  // ATTACH DATABASE ?1 AS yedek, with the path bound as the parameter.
  std::optional<std::string> attach(const fs::path& target) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(vault_->get(), "ATTACH DATABASE ?1 AS yedek", -1, &statement, nullptr) !=
        SQLITE_OK) {
      return sqlite3_errmsg(vault_->get());
    }
    sqlite3_bind_text(statement, 1, target.c_str(), -1, SQLITE_TRANSIENT);
    // ATTACH yields no rows, so success is SQLITE_DONE. The code is kept across the finalize,
    // which has to run on both outcomes.
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return sqlite3_errmsg(vault_->get());
    return std::nullopt;
  }

  // Flattens one schema into a string so that two databases can be compared with a single
  // EXPECT_EQ. Columns end in "|" and rows in a newline; the first row comes out as "c1|İlk
  // sohbet|". Including sqlite_sequence makes a lost AUTOINCREMENT counter show up as a
  // difference.
  std::string everything(Connection& db, const std::string& schema) {
    std::string out;
    for (const char* table : {"conversations", "messages", "mask_entries", "sqlite_sequence"}) {
      auto rows = db.rows("SELECT * FROM " + schema + "." + table + " ORDER BY 1");
      if (!rows) return "error";
      for (const auto& row : *rows) {
        for (const auto& column : row) out += column + "|";
        out += "\n";
      }
    }
    // The inner hex turns each blob into text that group_concat can join into one value. One blob
    // is random on each run, so it can be checked against the source but not against a constant.
    return out +
           db.value("SELECT hex(group_concat(hex(x))) FROM " + schema + ".\"odd \"\"name\"\"\"");
  }

  // Members are destroyed in reverse order, so vault_ closes its connection before dir_ goes away.
  // Keep dir_ declared first.
  TempDir dir_;
  std::unique_ptr<Connection> vault_;
};

TEST_F(SqlcipherExport, WritesABackupWithTheSchemaAndRowsButNotTheUserVersion) {
  const fs::path backup = dir_.path() / "Mirvak-Kasa-2025-03-07.mirvakkasa";
  ASSERT_EQ(attach(backup), std::nullopt);
  ASSERT_EQ(vault_->value(key_statement(kKeyHex, "yedek")), "ok");
  // The function answers NULL on success, which value() renders as "NULL"; a failure would arrive
  // as "error: " plus SQLite's message.
  EXPECT_EQ(vault_->value("SELECT sqlcipher_export('yedek')"), "NULL");

  EXPECT_EQ(vault_->value("PRAGMA yedek.user_version"), "0");
  // rootpage is left out of the columns, since a copy may place the same table on another page.
  const char* schema_query = "SELECT type, name, tbl_name, sql FROM %s.sqlite_schema ORDER BY name";
  char main_schema[200];
  char backup_schema[200];
  std::snprintf(main_schema, sizeof main_schema, schema_query, "main");
  std::snprintf(backup_schema, sizeof backup_schema, schema_query, "yedek");
  EXPECT_EQ(vault_->rows(backup_schema), vault_->rows(main_schema));
  EXPECT_EQ(everything(*vault_, "yedek"), everything(*vault_, "main"));
  // The three inserted tokens took ids 1, 2 and 3, and deleting 'C' removed id 3. The largest id
  // left is 2, while the counter stays at 3.
  EXPECT_EQ(vault_->value("SELECT seq FROM yedek.sqlite_sequence"), "3");
  EXPECT_EQ(vault_->value("PRAGMA foreign_keys"), "1") << "restored after the export";
  EXPECT_EQ(vault_->value("PRAGMA ignore_check_constraints"), "0") << "restored after the export";

  // The export leaves user_version at 0, so the caller carries the vault's 4 over itself, while
  // the target is still attached.
  ASSERT_EQ(vault_->exec("PRAGMA yedek.user_version=4"), std::nullopt);
  // DETACH closes the target, so what follows examines the finished file. A rollback journal left
  // beside it would mean the backup is not complete in one file.
  ASSERT_EQ(vault_->exec("DETACH DATABASE yedek"), std::nullopt);
  EXPECT_FALSE(fs::exists(backup.string() + "-journal"));
  EXPECT_FALSE(holds_text(file_bytes(backup), kMarker));

  const std::string expected = everything(*vault_, "main");
  Connection copy(backup);
  ASSERT_EQ(copy.value(key_statement(kKeyHex)), "ok");
  EXPECT_EQ(copy.value("PRAGMA user_version"), "4");
  EXPECT_EQ(copy.value("PRAGMA integrity_check"), "ok");
  // foreign_key_check returns one row per violation, so "no row" is the passing answer.
  EXPECT_EQ(copy.value("PRAGMA foreign_key_check"), "no row");
  EXPECT_EQ(everything(copy, "main"), expected);
  // The counter went on from where the vault's was, not from the largest id.
  ASSERT_EQ(copy.exec("INSERT INTO mask_entries (conversation_id, token) VALUES ('c2', 'D')"),
            std::nullopt);
  // Seq 3 makes the next id 4; a copy without the counter would continue from the largest id, 2,
  // and hand out 3.
  EXPECT_EQ(copy.value("SELECT id FROM mask_entries WHERE token = 'D'"), "4");
  copy.close();

  Connection other_key(backup);
  ASSERT_EQ(other_key.value(key_statement(kOtherKeyHex)), "ok");
  EXPECT_EQ(other_key.value("SELECT count(*) FROM sqlite_master"), "error: file is not a database");
}

TEST_F(SqlcipherExport, CopiesViewsAndTriggersAfterTheRows) {
  ASSERT_EQ(vault_->exec("CREATE TABLE log (what TEXT);"
                         "CREATE TRIGGER messages_logged AFTER INSERT ON messages BEGIN "
                         "  INSERT INTO log VALUES ('added ' || new.id); END;"
                         "CREATE VIEW titles AS SELECT title FROM conversations ORDER BY title;"),
            std::nullopt);
  const fs::path backup = dir_.path() / "backup.mirvakkasa";
  ASSERT_EQ(attach(backup), std::nullopt);
  ASSERT_EQ(vault_->value(key_statement(kKeyHex, "yedek")), "ok");
  EXPECT_EQ(vault_->value("SELECT sqlcipher_export('yedek')"), "NULL");
  ASSERT_EQ(vault_->exec("DETACH DATABASE yedek"), std::nullopt);

  Connection copy(backup);
  ASSERT_EQ(copy.value(key_statement(kKeyHex)), "ok");
  // The trigger was created after the fixture's messages, so the vault's own log is empty. Had the
  // export created the trigger before copying the two messages, they would have been logged in the
  // copy.
  EXPECT_EQ(copy.value("SELECT count(*) FROM log"), "0") << "no trigger fired on the copy";
  EXPECT_EQ(copy.value("SELECT group_concat(title, ',') FROM titles"), "İkinci,İlk sohbet");
  // A new row shows that the trigger did arrive in the copy and works there.
  ASSERT_EQ(copy.exec("INSERT INTO messages VALUES ('m3', 'c1', 'user', 'x')"), std::nullopt);
  EXPECT_EQ(copy.value("SELECT what FROM log"), "added m3");
  EXPECT_EQ(copy.value("PRAGMA integrity_check"), "ok");
}

TEST_F(SqlcipherExport, RefusesWhatWouldNotMakeAKeyedCopy) {
  const std::string no_key =
      "error: sqlcipher_export: database yedek has no key; give it one with PRAGMA yedek.key "
      "before exporting into it";
  struct Case {
    const char* label;
    bool key_clause;    // attach with ATTACH ... KEY "x'...'" instead of a bound ATTACH
    std::string setup;  // run after attaching an empty target as yedek
    std::string query;
    std::string answer;
  };
  // The "error: " prefix comes from value(). The last two texts are SQLite's own: CREATE TABLE
  // meeting an existing name, and a direct-only function being called from a view.
  const Case cases[] = {
      // SQLite parses the KEY clause of ATTACH but hands the key to no one.
      {"target attached with a KEY clause only", true, "", "SELECT sqlcipher_export('yedek')",
       no_key},
      {"unknown database", false, key_statement(kKeyHex, "yedek"),
       "SELECT sqlcipher_export('nosuch')", "error: sqlcipher_export: unknown database nosuch"},
      {"NULL name", false, key_statement(kKeyHex, "yedek"), "SELECT sqlcipher_export(NULL)",
       "error: sqlcipher_export: a database name cannot be NULL"},
      {"the source itself", false, key_statement(kKeyHex, "yedek"),
       "SELECT sqlcipher_export('main')",
       "error: sqlcipher_export: the target and the source are the same database"},
      {"a target that already has the tables", false,
       key_statement(kKeyHex, "yedek") + "CREATE TABLE yedek.conversations (id);",
       "SELECT sqlcipher_export('yedek')", "error: table conversations already exists"},
      {"called from a view", false,
       key_statement(kKeyHex, "yedek") +
           "CREATE VIEW exporting AS SELECT sqlcipher_export('yedek') AS x;",
       "SELECT x FROM exporting", "error: unsafe use of sqlcipher_export()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own directory and so an empty target, while vault_ is shared by all of
    // them.
    TempDir dir;
    const fs::path target = dir.path() / "backup.mirvakkasa";
    if (c.key_clause) {
      ASSERT_EQ(vault_->exec("ATTACH DATABASE '" + target.string() + "' AS yedek KEY \"x'" +
                             std::string(kKeyHex) + "'\""),
                std::nullopt);
    } else {
      ASSERT_EQ(attach(target), std::nullopt);
    }
    ASSERT_EQ(vault_->exec(c.setup), std::nullopt);
    EXPECT_EQ(vault_->value(c.query), c.answer);
    // The exporting view lives in the shared vault, and the name yedek must be free for the next
    // ATTACH, so both are cleared on every pass. DETACH also has to succeed, which a refused
    // export that kept the target busy would prevent.
    ASSERT_EQ(vault_->exec("DROP VIEW IF EXISTS exporting; DETACH DATABASE yedek"), std::nullopt);
    EXPECT_FALSE(holds_text(file_bytes(target), kMarker));
  }
  // The setting is still on after six refused calls, so a failed export does not leave foreign
  // keys switched off for the connection.
  EXPECT_EQ(vault_->value("PRAGMA foreign_keys"), "1");
}

}  // namespace
}  // namespace mirvak::testing
