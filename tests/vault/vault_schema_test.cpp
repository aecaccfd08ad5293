/*
 * Exercises the vault's schema against real database files: creation, migration from older
 * versions, refusal to touch newer ones, rollback, foreign keys, constraints and the version
 * counter. The fixture gives a test its own temporary directory and path. Old vaults are built by
 * running the version scripts by hand through an opening that does not migrate, then closed and
 * reopened through Vault::open_existing, which does. Results are read back as lists of text or
 * single integers, so schemas and rows compare by plain equality. Blocks and helper functions
 * bound a vault's lifetime, so a handle used to prepare a file is gone before the next opening.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/vault_test_support.h"
#include "vault/schema.h"
#include "vault/vault.h"

namespace mirvak {
namespace {

using vault_test::column_texts;
using vault_test::integer_of;
using vault_test::run_sql;
using vault_test::vault_key;
using Texts = std::vector<std::string>;

// Every schema object with its stored text, to compare two schemas.
Texts schema_of(Vault& vault) {
  // The ifnull matters because automatic indexes store a null sql, and in SQLite joining null with
  // || makes the whole text null. Sorting by name makes the result independent of the order in
  // which objects were created.
  return column_texts(vault,
                      "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, '') "
                      "FROM sqlite_master ORDER BY name");
}

// Lists the columns in table order, so a test that uses it pins their positions as well as their
// names. The table name is pasted into the SQL between quotes, so pass only plain names.
Texts columns_of(Vault& vault, std::string_view table) {
  return column_texts(
      vault, "SELECT name FROM pragma_table_info('" + std::string(table) + "') ORDER BY cid");
}

// Holds the path that the helpers and tests share. Opening a vault is left to each test, because
// the way it is opened decides whether a migration runs.
class VaultSchemaTest : public ::testing::Test {
 protected:
  // Returns a reference to the member, so a test that assigns path_ redirects the helpers too.
  const std::filesystem::path& vault_path() const { return path_; }

  // Opens the vault without migrating it, for building and inspecting a schema by hand.
  Vault open_unmigrated() {
    auto vault = Vault::open(vault_path(), vault_key(1));
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function that returns
    // void.
    EXPECT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
    return std::move(*vault);
  }

  // A vault brought to `version` by the scripts of that time, with rows in every table the
  // version has, closed again.
  void make_old_vault(int version) {
    Vault vault = open_unmigrated();
    // Version 0 runs no script and gets no rows, which leaves an empty database; version 2 runs
    // scripts 1 and 2.
    for (int v = 1; v <= version; ++v) run_sql(vault, schema_script(v));
    // These inserts name only columns that version 1 already has, so they work for every later
    // version too. The conversation goes in first because the other rows refer to it. Its locality
    // is 'cloud', not the default 'local', so a migration that lost the value would show.
    if (version >= 1)
      run_sql(vault, R"sql(
      INSERT INTO conversations (id, title, locality, created_at, updated_at)
        VALUES ('c1', 'Miras', 'cloud', '2023-05-01T10:00:00+00:00', '2023-05-02T10:00:00+00:00');
      INSERT INTO messages (id, conversation_id, role, content, created_at)
        VALUES ('m1', 'c1', 'user', 'Ahmet Yılmaz adına dilekçe', '2023-05-01T10:00:01+00:00');
      INSERT INTO mask_entries (conversation_id, token, real_value, real_key, kind, created_at)
        VALUES ('c1', '[KISI_1]', 'Ahmet Yılmaz', 'ahmet yılmaz', 'person', '2023-05-01T10:00:01+00:00');
      INSERT INTO vault_files (id, conversation_id, name, kind, status, extracted_chars, size_bytes,
                               created_at)
        VALUES ('f1', 'c1', 'vekalet.pdf', 'pdf', 'ready', 12, 2048, '2023-05-01T10:00:02+00:00');
      INSERT INTO dictionary (value, value_key, kind, created_at)
        VALUES ('Işıl Çelik', 'ışıl çelik', 'person', '2023-05-01T10:00:03+00:00');
      INSERT INTO settings (key, value) VALUES ('auto_lock_minutes', '15');
    )sql");
    // sent_content can be written from version 2 on; m1 leaves it out and so stays null there.
    if (version >= 2) {
      run_sql(vault,
              "INSERT INTO messages (id, conversation_id, role, content, sent_content, created_at) "
              "VALUES ('m2', 'c1', 'assistant', 'Yanıt', '[KISI_1] yanıt', "
              "'2023-05-01T10:00:04+00:00')");
    }
    // The columns content, text, method and error can be filled from version 3 on. This file
    // belongs to no conversation and carries a blob of four bytes, matching its size_bytes.
    if (version >= 3) {
      run_sql(vault,
              "INSERT INTO vault_files (id, conversation_id, name, kind, status, extracted_chars, "
              "size_bytes, created_at, content, text, method, error) VALUES ('f2', NULL, "
              "'not.txt', 'text', 'ready', 4, 4, '2023-05-01T10:00:05+00:00', x'6e6f7421', "
              "'not!', 'text', NULL)");
    }
    // The scripts are run directly here, so the version is recorded separately; the next migrating
    // opening starts from this number.
    auto written = write_user_version(vault.connection(), std::nullopt, version);
    ASSERT_TRUE(written.has_value()) << ::testing::PrintToString(written.error());
  }

  // Gives the reference that migrated vaults are measured against. The directory is declared
  // before the vault, so the vault is destroyed first and the file is no longer in use when its
  // directory goes.
  Texts fresh_schema() {
    testing::TempDir other;
    auto fresh = Vault::create(other.path() / "vault.db", vault_key(1));
    EXPECT_TRUE(fresh.has_value()) << ::testing::PrintToString(fresh.error());
    return fresh ? schema_of(*fresh) : Texts{};
  }

  // Must stay above path_: members are initialised in declaration order, and path_ is computed
  // from this one.
  testing::TempDir dir_;
  std::filesystem::path path_ = dir_.path() / "vault.db";
};

TEST_F(VaultSchemaTest, AFreshVaultHasTheWholeSchema) {
  auto vault = Vault::create(vault_path(), vault_key(1));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
  EXPECT_EQ(integer_of(*vault, "PRAGMA user_version"), 4);
  // The LIKE pattern leaves out SQLite's internal tables, whose names start with sqlite_.
  EXPECT_EQ(column_texts(*vault,
                         "SELECT name FROM sqlite_master WHERE type = 'table' "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
            (Texts{"conversations", "dictionary", "documents", "mask_entries", "messages",
                   "settings", "vault_files"}));
  // Automatic indexes of UNIQUE and PRIMARY KEY constraints have no text.
  EXPECT_EQ(column_texts(*vault,
                         "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                         "ORDER BY name"),
            (Texts{"idx_documents_conversation", "idx_messages_conversation",
                   "idx_vault_files_conversation"}));
  // Order counts here: sent_content comes after created_at, although it would read more naturally
  // beside content.
  EXPECT_EQ(columns_of(*vault, "messages"),
            (Texts{"id", "conversation_id", "role", "content", "created_at", "sent_content"}));
  EXPECT_EQ(columns_of(*vault, "vault_files"),
            (Texts{"id", "conversation_id", "name", "kind", "status", "extracted_chars",
                   "size_bytes", "created_at", "content", "text", "method", "error"}));
  EXPECT_EQ(columns_of(*vault, "documents"),
            (Texts{"id", "conversation_id", "message_id", "title", "content", "masked",
                   "created_at", "updated_at"}));
}

TEST_F(VaultSchemaTest, AnOlderVaultIsBroughtToTheCurrentSchemaKeepingItsRows) {
  // The comparison covers the stored SQL text, so a migrated table must match a newly created one
  // in wording and column order, not only in meaning.
  const Texts expected_schema = fresh_schema();
  for (int version : {0, 1, 2, 3}) {
    SCOPED_TRACE("from version " + std::to_string(version));
    // Each version gets its own subdirectory, for example 2/vault.db, so no pass finds the file of
    // the one before. The directory has to exist before make_old_vault opens the path.
    path_ = dir_.path() / std::to_string(version) / "vault.db";
    std::filesystem::create_directory(path_.parent_path());
    make_old_vault(version);
    auto vault = Vault::open_existing(vault_path(), vault_key(1));
    ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());

    EXPECT_EQ(integer_of(*vault, "PRAGMA user_version"), 4);
    EXPECT_EQ(schema_of(*vault), expected_schema);
    if (version == 0) continue;  // the rows need a schema
    EXPECT_EQ(column_texts(*vault,
                           "SELECT id || ' ' || title || ' ' || locality FROM "
                           "conversations"),
              Texts{"c1 Miras cloud"});
    // A message written before the column existed must come out with a null sent_content, not an
    // empty text. From version 1 only m1 is there; from 2 and 3 m2 follows with both texts.
    EXPECT_EQ(column_texts(*vault,
                           "SELECT content || ' ' || ifnull(sent_content, '<null>') "
                           "FROM messages ORDER BY id"),
              (version >= 2 ? Texts{"Ahmet Yılmaz adına dilekçe <null>", "Yanıt [KISI_1] yanıt"}
                            : Texts{"Ahmet Yılmaz adına dilekçe <null>"}));
    // The insert gave no id, so the 1 was assigned by SQLite and must survive the migration along
    // with the row.
    EXPECT_EQ(column_texts(*vault,
                           "SELECT id || ' ' || token || ' ' || real_value FROM "
                           "mask_entries"),
              Texts{"1 [KISI_1] Ahmet Yılmaz"});
    // quote() renders a blob as X'...' and a null as NULL, so the two stay distinct in the
    // compared text. The file f1 predates the content column and keeps null in it.
    EXPECT_EQ(column_texts(*vault,
                           "SELECT name || ' ' || quote(content) || ' ' || "
                           "ifnull(text, '<null>') FROM vault_files ORDER BY id"),
              (version >= 3 ? Texts{"vekalet.pdf NULL <null>", "not.txt X'6E6F7421' not!"}
                            : Texts{"vekalet.pdf NULL <null>"}));
    EXPECT_EQ(column_texts(*vault, "SELECT value FROM dictionary"), Texts{"Işıl Çelik"});
    EXPECT_EQ(column_texts(*vault, "SELECT value FROM settings"), Texts{"15"});
    // No old vault is given documents, so the query also shows that the table now exists, and that
    // it is empty.
    EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM documents"), 0);
  }
}

// Version 5 is one above the current 4. The vault has none of the usual tables, so any script run
// on opening would change the compared schema.
TEST_F(VaultSchemaTest, ANewerVaultOpensUntouched) {
  Texts before;
  {
    Vault vault = open_unmigrated();
    run_sql(vault, "CREATE TABLE future_things (x TEXT)");
    ASSERT_TRUE(write_user_version(vault.connection(), std::nullopt, 5).has_value());
    before = schema_of(vault);
  }
  auto vault = Vault::open_existing(vault_path(), vault_key(1));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
  EXPECT_EQ(integer_of(*vault, "PRAGMA user_version"), 5);
  EXPECT_EQ(schema_of(*vault), before);
}

TEST_F(VaultSchemaTest, AFailingMigrationLeavesTheVaultAtItsOldVersionAndItsRowsIntact) {
  // Starting at 2 leaves two steps, to 3 and to 4. The obstacle sits in the last one, so finding
  // version 2 afterwards shows that the step to 3 was undone as well.
  make_old_vault(2);
  Texts old_schema;
  {
    // A table under the name of the last index: the migration fails at its very last statement.
    Vault vault = open_unmigrated();
    // Tables and indexes share one namespace in SQLite, so creating the index of this name fails.
    // The schema is captured afterwards and therefore includes the obstacle.
    run_sql(vault, "CREATE TABLE idx_documents_conversation (x)");
    old_schema = schema_of(vault);
  }
  const auto expected =
      AppError::database("there is already a table named idx_documents_conversation");
  // The second attempt meets the same obstacle, not leftovers of the first.
  for (int attempt : {1, 2}) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    auto failed = Vault::open_existing(vault_path(), vault_key(1));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), expected);

    // Inspects through the opening that does not migrate, since open_existing would run into the
    // same failure again. The handle closes at the end of the pass, before the next attempt.
    Vault vault = open_unmigrated();
    EXPECT_EQ(integer_of(vault, "PRAGMA user_version"), 2);
    EXPECT_EQ(schema_of(vault), old_schema);
    // Two messages, m1 and m2, but one file: make_old_vault adds f2 only from version 3.
    EXPECT_EQ(integer_of(vault, "SELECT count(*) FROM messages"), 2);
    EXPECT_EQ(integer_of(vault, "SELECT count(*) FROM vault_files"), 1);
  }

  // With the obstacle gone, the next opening migrates.
  {
    Vault vault = open_unmigrated();
    run_sql(vault, "DROP TABLE idx_documents_conversation");
  }
  auto vault = Vault::open_existing(vault_path(), vault_key(1));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
  EXPECT_EQ(integer_of(*vault, "PRAGMA user_version"), 4);
  EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM messages"), 2);
}

// Messages and mask entries go with their conversation, while files and documents stay and lose
// the reference. This needs foreign key enforcement on the connection, which SQLite by default
// leaves off.
TEST_F(VaultSchemaTest, DeletingAConversationCascadesAsTheSchemaSays) {
  auto vault = Vault::create(vault_path(), vault_key(1));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
  run_sql(*vault, R"sql(
    INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c1', 'Dava', 't', 't');
    INSERT INTO messages (id, conversation_id, role, content, created_at)
      VALUES ('m1', 'c1', 'assistant', 'Taslak', 't');
    INSERT INTO mask_entries (conversation_id, token, real_value, real_key, kind, created_at)
      VALUES ('c1', '[KISI_1]', 'Ali', 'ali', 'person', 't');
    INSERT INTO vault_files (id, conversation_id, name, kind, status, size_bytes, created_at)
      VALUES ('f1', 'c1', 'a.txt', 'text', 'processing', 1, 't');
    INSERT INTO documents (id, conversation_id, message_id, title, content, created_at, updated_at)
      VALUES ('d1', 'c1', 'm1', 'Dilekçe', 'Metin', 't', 't');
  )sql");
  // The insert named no locality, so this is the column's default.
  EXPECT_EQ(column_texts(*vault, "SELECT locality FROM conversations"), Texts{"local"});

  run_sql(*vault, "DELETE FROM conversations WHERE id = 'c1'");
  EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM messages"), 0);
  EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM mask_entries"), 0);
  EXPECT_EQ(column_texts(*vault,
                         "SELECT id || ' ' || ifnull(conversation_id, '<null>') FROM "
                         "vault_files"),
            Texts{"f1 <null>"});
  // message_id becomes null at second hand: deleting the conversation deletes m1, and that
  // deletion clears the document's reference to it.
  EXPECT_EQ(column_texts(*vault,
                         "SELECT id || ' ' || ifnull(conversation_id, '<null>') || ' ' "
                         "|| ifnull(message_id, '<null>') FROM documents"),
            Texts{"d1 <null> <null>"});
}

TEST_F(VaultSchemaTest, ConstraintsRefuseWhatTheSchemaForbids) {
  auto vault = Vault::create(vault_path(), vault_key(1));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
  // These rows are what the duplicate cases below collide with.
  run_sql(
      *vault,
      "INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c1', 'D', 't', 't');"
      "INSERT INTO mask_entries (conversation_id, token, real_value, real_key, kind, created_at)"
      " VALUES ('c1', '[KISI_1]', 'Ali', 'ali', 'person', 't');"
      "INSERT INTO dictionary (value, value_key, kind, created_at)"
      " VALUES ('Ali', 'ali', 'person', 't');");
  // Expected texts: SQLite's own constraint messages.
  struct Case {
    const char* label;
    const char* sql;
    // Compared in full. For an unnamed CHECK, SQLite quotes the expression as the schema writes
    // it, so even a change of spacing there alters this text.
    const char* text;
  };
  // Each statement breaks a single constraint, so the message is predictable: the repeated token
  // comes with a new key, 'veli', and the repeated key with a new token. 'ALİ' and 'Ali' differ as
  // values but share the key 'ali', which shows that uniqueness rests on the key column.
  const Case cases[] = {
      {"role outside the two",
       "INSERT INTO messages (id, conversation_id, role, content, "
       "created_at) VALUES ('m1', 'c1', 'system', 'x', 't')",
       "CHECK constraint failed: role IN ('user','assistant')"},
      {"message of an unknown conversation",
       "INSERT INTO messages (id, conversation_id, role, "
       "content, created_at) VALUES ('m1', 'nope', 'user', 'x', 't')",
       "FOREIGN KEY constraint failed"},
      {"token twice in a conversation",
       "INSERT INTO mask_entries (conversation_id, token, "
       "real_value, real_key, kind, created_at) VALUES ('c1', '[KISI_1]', 'Veli', 'veli', "
       "'person', 't')",
       "UNIQUE constraint failed: mask_entries.conversation_id, mask_entries.token"},
      {"real value twice in a conversation",
       "INSERT INTO mask_entries (conversation_id, token, "
       "real_value, real_key, kind, created_at) VALUES ('c1', '[KISI_2]', 'ALİ', 'ali', "
       "'person', 't')",
       "UNIQUE constraint failed: mask_entries.conversation_id, mask_entries.real_key"},
      {"dictionary key twice",
       "INSERT INTO dictionary (value, value_key, kind, created_at) "
       "VALUES ('ALİ', 'ali', 'person', 't')",
       "UNIQUE constraint failed: dictionary.value_key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Calls execute directly because the error itself is the result under test.
    auto ran = vault->connection().execute(c.sql);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error(), AppError::database(c.text));
  }
  // Only the rows inserted at the start remain, so no refused statement left anything behind.
  EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM messages"), 0);
  EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM mask_entries"), 1);
  EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM dictionary"), 1);
}

TEST_F(VaultSchemaTest, WriteUserVersionSetsTheMainOrTheAttachedDatabase) {
  auto vault = Vault::create(vault_path(), vault_key(1));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
  // A second database on the same connection brings its own version counter.
  run_sql(*vault, "ATTACH DATABASE ':memory:' AS yedek");

  ASSERT_TRUE(write_user_version(vault->connection(), "yedek", 4).has_value());
  EXPECT_EQ(integer_of(*vault, "PRAGMA yedek.user_version"), 4);
  // Main already stood at 4, so writing a different number here shows that the two counters move
  // independently: main goes to 7 and yedek keeps 4.
  ASSERT_TRUE(write_user_version(vault->connection(), std::nullopt, 7).has_value());
  EXPECT_EQ(integer_of(*vault, "PRAGMA user_version"), 7);
  EXPECT_EQ(integer_of(*vault, "PRAGMA yedek.user_version"), 4);

  // The name goes into the statement's text, so only a plain identifier is let through.
  for (const char* schema : {"", "1yedek", "yedek.x", "yedek; DROP TABLE settings", "\"yedek\"",
                             "yedek user_version=1; --"}) {
    SCOPED_TRACE(schema);
    // The 9 is written nowhere else, so the check for 7 after the loop would expose a rejected
    // call that still reached the main database.
    auto written = write_user_version(vault->connection(), schema, 9);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), AppError::database("invalid schema name"));
  }
  EXPECT_EQ(integer_of(*vault, "PRAGMA user_version"), 7);
  // One of the names carries a DROP TABLE for settings; the table must still be there.
  EXPECT_EQ(integer_of(*vault, "SELECT count(*) FROM sqlite_master WHERE name = 'settings'"), 1);

  // A well-formed name passes the identifier check, so this error comes from SQLite, which has no
  // database attached under it.
  auto unknown = write_user_version(vault->connection(), "nowhere", 1);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), AppError::database("unknown database nowhere"));
}

}  // namespace
}  // namespace mirvak
