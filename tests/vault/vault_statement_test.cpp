/*
 * Checks the layer between the vault and SQLite: how failures become `AppError` values, how a key
 * is spliced into SQL text, and how statements, batches and transactions behave. The first two
 * tests call free functions and need no database. The rest share a fixture that gives each test a
 * new vault with one empty table `t`, then go through its `Connection`. A statement there is
 * prepared, bound, stepped and read in that order, and fallible calls return a result that is
 * checked before it is unwrapped.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/vault_test_support.h"
#include "vault/db_error.h"
#include "vault/keyed_statement.h"
#include "vault/transaction.h"
#include "vault/vault.h"

namespace mirvak {
namespace {

using vault_test::integer_of;
using vault_test::run_sql;
using vault_test::vault_key;
using Bytes = std::vector<std::uint8_t>;

TEST(MapDbError, OnlySqlitesNotADatabaseCodeIsAWrongKey) {
  // `code` and `text` vary independently, so a mapping that looked at the wording instead of the
  // code would fail on at least one row.
  struct Case {
    const char* label;
    int code;
    std::string text;
    AppError expected;
  };
  // Extended codes are included as well: SQLITE_IOERR_READ is 266, that is 10 (SQLITE_IOERR) plus
  // 1 << 8. In the non-key rows the text must come through unchanged.
  const Case cases[] = {
      {"SQLite's wrong-key answer", SQLITE_NOTADB, "file is not a database", AppError::wrong_key()},
      {"the code whatever the text", SQLITE_NOTADB, "", AppError::wrong_key()},
      {"damage under the right key", SQLITE_CORRUPT, "database disk image is malformed",
       AppError::database("database disk image is malformed")},
      {"the words in a name", SQLITE_ERROR, "no such table: encrypted",
       AppError::database("no such table: encrypted")},
      {"the words in a raised message", SQLITE_CONSTRAINT_TRIGGER, "file is not a database",
       AppError::database("file is not a database")},
      {"older wrong-key text under another code", SQLITE_ERROR,
       "file is encrypted or is not a database",
       AppError::database("file is encrypted or is not a database")},
      {"a read failure", SQLITE_IOERR_READ, "disk I/O error", AppError::database("disk I/O error")},
      {"locked", SQLITE_BUSY, "database is locked", AppError::database("database is locked")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(map_db_error(c.code, c.text), c.expected);
  }
  // Our own texts around the database are never a key failure, whatever words they hold.
  for (const char* text :
       {"file is not a database", "page is encrypted", "query returned no row"}) {
    SCOPED_TRACE(text);
    // The overload without a code has no SQLITE_NOTADB to go by, so its result is a database error
    // for each of these texts.
    EXPECT_EQ(map_db_error(text), AppError::database(text));
  }
}

TEST(KeyedStatement, CarriesTheKeyAsLowerCaseHexBetweenItsParts) {
  Secret key(32);
  // Gives every byte a different value that just fits: i = 0 gives 7 (07), i = 1 gives 15 (0f), i
  // = 31 gives 255 (ff). Swapped nibbles, a dropped leading zero or a changed byte order would all
  // show in the text.
  for (std::size_t i = 0; i < key.size(); ++i)
    key.expose()[i] = static_cast<std::uint8_t>(i * 8 + 7);
  // Written out by hand: 07 0f 17 ... ff, two digits per byte, high nibble first.
  const std::string expected =
      "PRAGMA key = \"x'070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff'\";";
  EXPECT_EQ(keyed_statement("PRAGMA key = \"x'", key, "'\";").expose_text(), expected);
  // An empty key adds no digits, so the two spaces around it end up side by side.
  EXPECT_EQ(keyed_statement("A ", Secret(), " B").expose_text(), "A  B");
}

class StatementTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body, so no test dereferences an empty
  // `vault_`. The columns of `t` have no declared type, hence SQLite applies no conversion and
  // stores each value in the kind it was bound as.
  void SetUp() override {
    auto vault = Vault::create(dir_.path() / "vault.db", vault_key(1));
    ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
    vault_.emplace(std::move(*vault));
    run_sql(*vault_, "CREATE TABLE t (a, b, c)");
  }
  Connection& connection() { return vault_->connection(); }

  // Declared before `vault_` so that it is destroyed after it: the vault goes away while the
  // directory object holding its file still exists.
  testing::TempDir dir_;
  std::optional<Vault> vault_;
};

TEST_F(StatementTest, DatabaseFailuresCarrySqlitesOwnText) {
  auto missing = connection().prepare("SELECT * FROM nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), AppError::database("no such table: nope"));

  auto statement = connection().prepare("INSERT INTO t (a) VALUES (?1)");
  ASSERT_TRUE(statement.has_value());
  // SQLite numbers parameters from 1 and this statement has only ?1, so index 2 is the first one
  // refused.
  auto out_of_range = statement->bind_text(2, "x");
  ASSERT_FALSE(out_of_range.has_value());
  EXPECT_EQ(out_of_range.error(), AppError::database("column index out of range"));

  auto empty = connection().prepare("SELECT a FROM t");
  ASSERT_TRUE(empty.has_value());
  // To SQLite an empty result is a normal end, not an error, so `step_to_row` has to turn it into
  // a failure with a text of its own.
  auto no_row = empty->step_to_row();
  ASSERT_FALSE(no_row.has_value());
  EXPECT_EQ(no_row.error(), AppError::database("query returned no row"));
}

TEST_F(StatementTest, BoundValuesComeBackAsTheyWent) {
  // The explicit length keeps the constructor from stopping at the inner NUL. In UTF-8 the bytes
  // are 2 for İ, 7 for the other letters, 1 for the NUL and 2 for ğ, making 12; the 13th is the
  // literal's terminator, so the value also ends in a NUL.
  const std::string with_nul("İstanbul\0ğ", 13);
  struct Case {
    const char* label;
    std::optional<std::string> text;
    std::optional<std::int64_t> number;
    std::optional<Bytes> bytes;
  };
  const Case cases[] = {
      {"Turkish text with a NUL inside", with_nul, INT64_MIN, Bytes{0x00, 0xff, 0x10}},
      {"empty text and blob stay empty, not NULL", std::string(), 0, Bytes{}},
      {"all absent", std::nullopt, std::nullopt, std::nullopt},
      {"largest integer", "a", INT64_MAX, Bytes{0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Leaves one row per case, which lets the SELECT below do without a WHERE clause.
    run_sql(*vault_, "DELETE FROM t");
    {
      auto insert = connection().prepare("INSERT INTO t (a, b, c) VALUES (?1, ?2, ?3)");
      ASSERT_TRUE(insert.has_value());
      ASSERT_TRUE(insert->bind_optional_text(1, c.text).has_value());
      ASSERT_TRUE((c.number ? insert->bind_int64(2, *c.number) : insert->bind_null(2)).has_value());
      ASSERT_TRUE((c.bytes ? insert->bind_blob(3, *c.bytes) : insert->bind_null(3)).has_value());
      ASSERT_TRUE(insert->run().has_value());
      EXPECT_EQ(connection().changes(), 1);
    }
    auto select = connection().prepare("SELECT a, b, c, typeof(a), typeof(c) FROM t");
    ASSERT_TRUE(select.has_value());
    ASSERT_TRUE(select->step_to_row().has_value());
    // The outer `*` unwraps the result of the read; what is compared is the inner optional, where
    // nullopt stands for SQL NULL.
    EXPECT_EQ(*select->column_optional_text(0), c.text);
    EXPECT_EQ(*select->column_optional_int64(1), c.number);
    EXPECT_EQ(*select->column_optional_blob(2), c.bytes);
    // Asks SQLite itself for the stored kind, so an empty string or blob saved as NULL is caught
    // even if the reader hid the difference.
    EXPECT_EQ(*select->column_text(3), c.text ? "text" : "null");
    EXPECT_EQ(*select->column_text(4), c.bytes ? "blob" : "null");
    EXPECT_FALSE(*select->step());
  }
}

TEST_F(StatementTest, ReadersRefuseAValueOfAnotherKind) {
  // One column for each SQLite storage class. The aliases matter because the error messages below
  // quote them.
  auto select = connection().prepare("SELECT 'abc' AS t, NULL AS n, 42 AS i, x'01' AS b, 1.5 AS r");
  ASSERT_TRUE(select.has_value());
  ASSERT_TRUE(select->step_to_row().has_value());
  EXPECT_EQ(*select->column_text(0), "abc");
  EXPECT_EQ(*select->column_int64(2), 42);
  EXPECT_EQ(*select->column_blob(3), Bytes{0x01});
  EXPECT_EQ(*select->column_optional_text(1), std::nullopt);
  EXPECT_EQ(*select->column_optional_int64(1), std::nullopt);
  EXPECT_EQ(*select->column_optional_blob(1), std::nullopt);

  // Brings reads of different value types down to one `AppError`. A read that wrongly succeeds
  // yields an error that equals none of the expected ones, so the check fails instead of
  // unwrapping a missing error.
  const auto error_of = [](const auto& result) {
    return result.has_value() ? AppError::other("read succeeded") : result.error();
  };
  EXPECT_EQ(error_of(select->column_text(1)),
            AppError::database("column 1 (n) holds NULL, not a text"));
  EXPECT_EQ(error_of(select->column_int64(1)),
            AppError::database("column 1 (n) holds NULL, not an integer"));
  EXPECT_EQ(error_of(select->column_blob(1)),
            AppError::database("column 1 (n) holds NULL, not a blob"));
  EXPECT_EQ(error_of(select->column_text(2)),
            AppError::database("column 2 (i) holds an integer, not a text"));
  // The optional readers let NULL through but are as strict as the plain ones about every other
  // kind tried here.
  EXPECT_EQ(error_of(select->column_optional_int64(0)),
            AppError::database("column 0 (t) holds a text, not an integer"));
  EXPECT_EQ(error_of(select->column_optional_text(3)),
            AppError::database("column 3 (b) holds a blob, not a text"));
  // 1.5 must be refused, not cut to 1 as SQLite's own integer conversion would do.
  EXPECT_EQ(error_of(select->column_int64(4)),
            AppError::database("column 4 (r) holds a real number, not an integer"));
  // Valid indexes are 0 to 4, so 5 and -1 lie just outside either end.
  EXPECT_EQ(error_of(select->column_text(5)), AppError::database("column index 5 out of range"));
  EXPECT_EQ(error_of(select->column_text(-1)), AppError::database("column index -1 out of range"));
}

TEST_F(StatementTest, ABatchStopsAtItsFirstFailureKeepingWhatRanBefore) {
  // The first INSERT commits by itself, as no transaction is open; the second names a missing
  // table, and the third is never reached. Expected is therefore only "1", not "1" and "3".
  auto ran = connection().execute(
      "INSERT INTO t (a) VALUES (1); -- a comment\n INSERT INTO nope VALUES (2); "
      "INSERT INTO t (a) VALUES (3);");
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error(), AppError::database("no such table: nope"));
  EXPECT_EQ(vault_test::column_texts(*vault_, "SELECT CAST(a AS TEXT) FROM t"),
            std::vector<std::string>{"1"});
}

TEST_F(StatementTest, AResetStatementRunsAgainWithNewBindings) {
  auto insert = connection().prepare("INSERT INTO t (a, b) VALUES (?1, ?2)");
  ASSERT_TRUE(insert.has_value());
  ASSERT_TRUE(insert->bind_text(1, "first").has_value());
  ASSERT_TRUE(insert->bind_int64(2, 1).has_value());
  ASSERT_TRUE(insert->run().has_value());
  // SQLite takes no bindings on a statement that ran to its end until it is reset.
  EXPECT_FALSE(insert->bind_text(1, "refused").has_value());
  insert->reset();
  // Only ?1 is bound again. Reset does not clear bindings, so ?2 is still 1 and the row reads
  // "second:1"; had it become NULL, the `||` below would give NULL.
  ASSERT_TRUE(insert->bind_text(1, "second").has_value());
  ASSERT_TRUE(insert->run().has_value()) << "the second binding stays from the first run";
  EXPECT_EQ(vault_test::column_texts(*vault_, "SELECT a || ':' || b FROM t ORDER BY rowid"),
            (std::vector<std::string>{"first:1", "second:1"}));
}

TEST_F(StatementTest, ATransactionTakesEffectOnlyWhenCommitted) {
  {
    // Leaving this block destroys the transaction without a commit, which must roll the insert
    // back and return the connection to autocommit.
    auto transaction = Transaction::begin(connection());
    ASSERT_TRUE(transaction.has_value());
    run_sql(*vault_, "INSERT INTO t (a) VALUES ('dropped')");
  }
  EXPECT_EQ(integer_of(*vault_, "SELECT count(*) FROM t"), 0);
  EXPECT_FALSE(connection().in_transaction());

  {
    auto transaction = Transaction::begin(connection());
    ASSERT_TRUE(transaction.has_value());
    run_sql(*vault_, "INSERT INTO t (a) VALUES ('kept')");
    // SQLite does not nest BEGIN. The refused attempt must leave the outer transaction open, or
    // the commit below would fail and 'kept' would be lost.
    auto nested = Transaction::begin(connection());
    ASSERT_FALSE(nested.has_value());
    EXPECT_EQ(nested.error(),
              AppError::database("cannot start a transaction within a transaction"));
    ASSERT_TRUE(transaction->commit().has_value());
  }
  EXPECT_EQ(vault_test::column_texts(*vault_, "SELECT a FROM t"), std::vector<std::string>{"kept"});
  EXPECT_FALSE(connection().in_transaction());
}

}  // namespace
}  // namespace mirvak
