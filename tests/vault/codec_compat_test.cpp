// Compatibility with a real SQLCipher 4 in both directions. The reference is the npm package
// @signalapp/sqlcipher, pinned in tests/tools/package.json and run as a separate program
// (tests/tools/sqlcipher_reference.cjs); it is never linked into the product.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "vault/codec_fixture.h"

namespace mirvak::testing {
namespace {

namespace fs = std::filesystem;

// A multiple of 500, so the last row, which the workload deletes again, carries one of the
// 20000-byte photos.
constexpr int kRows = 3000;

const fs::path kToolDir = fs::path(MIRVAK_SOURCE_DIR) / "tests" / "tools";

// The workload, as tests/tools/sqlcipher_reference.cjs writes it.
constexpr const char* kSchema = R"(
    CREATE TABLE people (
      id    INTEGER PRIMARY KEY AUTOINCREMENT,
      name  TEXT NOT NULL,
      note  TEXT,
      score REAL,
      photo BLOB
    );
    CREATE INDEX idx_people_name ON people(name);
    CREATE TABLE kv (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID;
  )";

std::string person_name(int i) { return "kişi-" + std::to_string(i) + "-İıŞşĞğ"; }

// Every seventh person has no note; the others repeat a phrase one to five times, so row lengths
// vary. Person 8 gets 1 + 8 % 5 = 4 copies, person 7 gets null.
Json person_note(int i) {
  if (i % 7 == 0) return nullptr;
  std::string note;
  for (int k = 0; k < 1 + i % 5; ++k) note += "not " + std::to_string(i) + " ";
  return note;
}

// Every 500th photo is 20000 bytes, far more than a 4096-byte page holds, so it spreads over
// overflow pages. The bytes follow from the row and position: photo 250 is 250, 0, 1, 2.
std::vector<std::uint8_t> person_photo(int i) {
  std::vector<std::uint8_t> bytes(i % 500 == 0 ? 20000 : 4);
  for (std::size_t j = 0; j < bytes.size(); ++j)
    bytes[j] = static_cast<std::uint8_t>((i + j) % 251);
  return bytes;
}

// Two lowercase digits per byte, high half first: 250 becomes "fa".
std::string hex_of(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

void write_workload(Connection& db, int rows) {
  // Without automatic checkpoints a commit in WAL mode stays in the WAL file, which the crash copy
  // relies on.
  ASSERT_EQ(db.exec("PRAGMA wal_autocheckpoint = 0;"), std::nullopt);
  ASSERT_EQ(db.exec(kSchema), std::nullopt);
  ASSERT_EQ(db.exec("BEGIN"), std::nullopt);
  sqlite3_stmt* person = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(
                db.get(), "INSERT INTO people (name, note, score, photo) VALUES (?1, ?2, ?3, ?4)",
                -1, &person, nullptr),
            SQLITE_OK);
  for (int i = 1; i <= rows; ++i) {
    const std::string name = person_name(i);
    const Json note = person_note(i);
    const auto photo = person_photo(i);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The note below needs this most, as its
    // string is a temporary that is gone before the statement is stepped.
    sqlite3_bind_text(person, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (note.is_null()) {
      sqlite3_bind_null(person, 2);
    } else {
      sqlite3_bind_text(person, 2, note.get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
    }
    // Quarters are exact in binary floating point, so the check can compare them with plain
    // equality.
    sqlite3_bind_double(person, 3, i / 4.0);
    sqlite3_bind_blob(person, 4, photo.data(), static_cast<int>(photo.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(person), SQLITE_DONE);
    // A statement that has been stepped must be reset before it accepts new bindings. All four
    // parameters are bound anew in each round, so no old value carries over.
    sqlite3_reset(person);
  }
  sqlite3_finalize(person);
  for (int i = 1; i <= 100; ++i) {
    ASSERT_EQ(db.exec("INSERT INTO kv (k, v) VALUES ('key-" + std::to_string(i) + "', 'value-" +
                      std::to_string(i) + "')"),
              std::nullopt);
  }
  ASSERT_EQ(db.exec("COMMIT"), std::nullopt);
  // Removing the last row leaves rows - 1 people while the AUTOINCREMENT counter stays at rows,
  // and frees the pages of that row's large photo.
  ASSERT_EQ(db.exec("DELETE FROM people WHERE id = " + std::to_string(rows)), std::nullopt);
  // This number lives in the database header, outside every table, so it needs its own check on
  // the reading side.
  ASSERT_EQ(db.exec("PRAGMA user_version = 7"), std::nullopt);
}

// Every table's rows in the shape the reference prints them.
Json dump_with_codec(Connection& db) {
  // A null result stands for any SQL failure here; expect_workload_tables then fails on its first
  // check, as null is no object.
  Json tables = Json::object();
  auto names = db.rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
  if (!names) return nullptr;
  for (const auto& name : *names) {
    sqlite3_stmt* statement = nullptr;
    // Sorting by the first column gives both programs the same row order, so rows can be compared
    // by index.
    const std::string sql = "SELECT * FROM \"" + name[0] + "\" ORDER BY 1";
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return nullptr;
    }
    Json rows = Json::array();
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      Json row = Json::array();
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        switch (sqlite3_column_type(statement, i)) {
          case SQLITE_NULL:
            row.push_back(nullptr);
            break;
          case SQLITE_INTEGER:
            row.push_back(sqlite3_column_int64(statement, i));
            break;
          case SQLITE_FLOAT:
            row.push_back(sqlite3_column_double(statement, i));
            break;
          case SQLITE_TEXT:
            row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            break;
          default: {
            // Blobs become hex text, since JSON has no type for raw bytes. The pointer is fetched
            // before the length, the order SQLite advises for these two calls.
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, i));
            row.push_back(hex_of({bytes, bytes + sqlite3_column_bytes(statement, i)}));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    // The loop ends on any code but SQLITE_ROW. Only SQLITE_DONE means that the table was read to
    // its end, so a read error halfway is not passed off as a shorter table.
    if (rc != SQLITE_DONE) return nullptr;
    tables[name[0]] = std::move(rows);
  }
  return tables;
}

// A member of a JSON object, or null when it is missing (a failed check, not a crash).
Json member(const Json& object, const char* name) {
  return object.is_object() && object.contains(name) ? object.at(name) : Json(nullptr);
}

void expect_workload_tables(const Json& tables, int rows) {
  ASSERT_TRUE(tables.is_object());
  const Json people = member(tables, "people");
  ASSERT_TRUE(people.is_array());
  // One fewer than was inserted, because the workload deletes the last person. The ids 1 to rows -
  // 1 have no gap, so id i sits at index i - 1.
  ASSERT_EQ(people.size(), static_cast<std::size_t>(rows - 1));
  for (int i = 1; i < rows; ++i) {
    const Json& row = people[i - 1];
    SCOPED_TRACE("person " + std::to_string(i));
    // Must stop the check on a mismatch, as the lines below index all five columns.
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], i);
    EXPECT_EQ(row[1], person_name(i));
    EXPECT_EQ(row[2], person_note(i));
    // Read as a double because JSON text may write a whole number without a fraction: person 4 has
    // 1.0, which can arrive as the integer 1.
    EXPECT_EQ(row[3].get<double>(), i / 4.0);
    EXPECT_EQ(row[4], hex_of(person_photo(i)));
  }
  const Json kv = member(tables, "kv");
  ASSERT_TRUE(kv.is_array());
  ASSERT_EQ(kv.size(), 100u);
  // The keys sort as text, and "key-1" comes before "key-10" and "key-100".
  EXPECT_EQ(kv[0], Json::array({"key-1", "value-1"}));
  // The counter keeps the deleted last row's id.
  EXPECT_EQ(member(tables, "sqlite_sequence"),
            Json::parse("[[\"people\"," + std::to_string(rows) + "]]"));
}

// Runs the reference program and the codec over the same files, each test in its own temporary
// folder. The two expect_ methods check one workload from either side: one through the JSON the
// reference prints, the other through a codec connection.
class ReferenceTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_codec();
    // A fatal failure in SetUp keeps the test body from running, so a missing reference gives this
    // one message instead of a string of later errors.
    ASSERT_TRUE(fs::exists(kToolDir / "node_modules" / "@signalapp" / "sqlcipher"))
        << "the reference SQLCipher is not installed: run npm ci --prefix tests/tools";
  }

  ProgramRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"node", (kToolDir / "sqlcipher_reference.cjs").string()});
    return run_program(arguments, dir_.path());
  }

  // The reference's view of a file: its integrity checks, schema and rows.
  Json reference_dump(const fs::path& db) {
    const ProgramRun result = run({"dump", db.string(), std::string(kKeyHex)});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Output that is not JSON gives a discarded value instead of an exception. member() answers
    // null for it, so the callers' comparisons fail in the ordinary way.
    return Json::parse(result.out, nullptr, /*allow_exceptions=*/false);
  }

  void expect_reference_reads_workload(const fs::path& db, int rows) {
    const Json dump = reference_dump(db);
    ASSERT_FALSE(dump.is_discarded());
    // SQLCipher returns one row per page that fails its authentication check, so an empty list
    // means that none did.
    EXPECT_EQ(member(dump, "cipher_integrity_check"), Json::array());
    EXPECT_EQ(member(dump, "integrity_check"), Json::array({"ok"}));
    EXPECT_EQ(member(dump, "user_version"), 7);
    expect_workload_tables(member(dump, "tables"), rows);
  }

  void expect_codec_reads_workload(const fs::path& db, int rows) {
    Connection connection(db);
    // The key has to be given before the first read of the database, so nothing else may run ahead
    // of this statement.
    ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
    EXPECT_EQ(connection.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(connection.value("PRAGMA user_version"), "7");
    expect_workload_tables(dump_with_codec(connection), rows);
  }

  // The state a crash leaves: the files as they are while the connection is open.
  static void copy_open_files(const fs::path& db, const fs::path& to) {
    fs::create_directories(to);
    // The -shm file is left out on purpose: it is only an index of the WAL, and the next opener
    // has to rebuild it by recovery, as after a crash. The copies keep matching names because
    // SQLite finds a WAL by its database's name.
    for (const char* suffix : {"", "-wal"}) {
      fs::copy_file(db.string() + suffix, to / (db.filename().string() + suffix),
                    fs::copy_options::overwrite_existing);
    }
  }

  TempDir dir_;
};

TEST_F(ReferenceTool, ReadsTheVaultTheCodecWrote) {
  const fs::path db = dir_.path() / "vault.db";
  const fs::path crash = dir_.path() / "crash";
  {
    Connection connection(db);
    ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(connection.exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; "
                              "PRAGMA secure_delete = ON;"),
              std::nullopt);
    write_workload(connection, kRows);
    // Everything since the switch to WAL is only in the WAL file here.
    ASSERT_GT(fs::file_size(db.string() + "-wal"), fs::file_size(db));
    // Must happen before the block ends: closing the last connection moves the WAL into the
    // database and deletes it.
    copy_open_files(db, crash);
  }
  {
    SCOPED_TRACE("a WAL the codec wrote, recovered by the reference");
    expect_reference_reads_workload(crash / "vault.db", kRows);
  }
  {
    SCOPED_TRACE("the file after a clean close");
    // The close has checkpointed everything, so this second reading checks the pages in the main
    // file, where the first one checked the WAL frames.
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));
    expect_reference_reads_workload(db, kRows);
  }
}

TEST_F(ReferenceTool, CodecReadsAndExtendsTheVaultTheReferenceWrote) {
  const fs::path db = dir_.path() / "reference.db";
  const fs::path crash = dir_.path() / "crash";
  // The reference writes the whole workload and also leaves a copy of the still open files in the
  // crash folder, the counterpart of copy_open_files.
  const ProgramRun written =
      run({"write", db.string(), std::string(kKeyHex), std::to_string(kRows), crash.string()});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  {
    SCOPED_TRACE("a WAL the reference wrote, recovered by the codec");
    expect_codec_reads_workload(crash / "reference.db", kRows);
  }
  {
    SCOPED_TRACE("the file after a clean close");
    expect_codec_reads_workload(db, kRows);
  }
  {
    SCOPED_TRACE("rows the codec adds are read back by the reference");
    // The block closes this connection before the reference opens the same file below.
    Connection connection(db);
    ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(connection.exec("INSERT INTO kv (k, v) VALUES ('added', 'by the codec')"),
              std::nullopt);
  }
  const Json dump = reference_dump(db);
  EXPECT_EQ(member(dump, "integrity_check"), Json::array({"ok"}));
  EXPECT_EQ(member(dump, "cipher_integrity_check"), Json::array());
  const Json kv = member(member(dump, "tables"), "kv");
  ASSERT_FALSE(kv.empty());
  // "added" sorts before "key-1", so the new row comes first.
  EXPECT_EQ(kv[0], Json::array({"added", "by the codec"}));
}

TEST_F(ReferenceTool, ReadsABackupTheExportWrote) {
  const fs::path db = dir_.path() / "vault.db";
  const fs::path backup = dir_.path() / "backup.mirvakkasa";
  Connection connection(db);
  ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
  ASSERT_EQ(connection.exec("PRAGMA journal_mode = WAL;"), std::nullopt);
  write_workload(connection, kRows);
  // The attached file gets its own key statement, addressed by its schema name, before anything is
  // written to it.
  ASSERT_EQ(connection.exec("ATTACH DATABASE '" + backup.string() + "' AS yedek; " +
                            key_statement(kKeyHex, "yedek")),
            std::nullopt);
  EXPECT_EQ(connection.value("SELECT sqlcipher_export('yedek')"), "NULL");
  // sqlcipher_export copies schema and rows but not user_version, so it is set by hand; the
  // reading check expects 7. DETACH then releases the backup before the reference opens it.
  ASSERT_EQ(connection.exec("PRAGMA yedek.user_version=7; DETACH DATABASE yedek;"), std::nullopt);

  expect_reference_reads_workload(backup, kRows);
}

// A new vault holds only the empty page 1 the codec starts every file with.
TEST_F(ReferenceTool, ReadsANewEmptyVault) {
  const fs::path db = dir_.path() / "vault.db";
  {
    Connection connection(db);
    ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
    // Only a read, yet the file must hold one full page afterwards; plain SQLite would leave it at
    // zero bytes.
    ASSERT_EQ(connection.value("SELECT count(*) FROM sqlite_master"), "0");
  }
  ASSERT_EQ(fs::file_size(db), 4096u);
  const Json dump = reference_dump(db);
  EXPECT_EQ(member(dump, "integrity_check"), Json::array({"ok"}));
  EXPECT_EQ(member(dump, "cipher_integrity_check"), Json::array());
  EXPECT_EQ(member(dump, "schema"), Json::array());
}

// The 200 zeros make the table outgrow the small page caches set below: 1000 notes of over 200
// bytes take about fifty pages of 4096 bytes.
std::string note(int i) { return "note-" + std::to_string(i) + "-" + std::string(200, '0'); }

void expect_notes(const Json& tables, int rows) {
  const Json notes = member(tables, "notes");
  ASSERT_TRUE(notes.is_array());
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(rows));
  for (int i = 1; i <= rows; ++i) {
    ASSERT_EQ(notes[i - 1], Json::array({i, note(i)})) << "note " << i;
  }
}

// A crash in the middle of a transaction leaves changed pages in the database and their old
// images in the (hot) rollback journal; the next opener plays the journal back.
TEST_F(ReferenceTool, RollsBackAHotJournalTheCodecWrote) {
  constexpr int kNotes = 1000;
  const fs::path db = dir_.path() / "vault.db";
  const fs::path crashed = dir_.path() / "crash" / "vault.db";
  fs::create_directories(crashed.parent_path());
  {
    Connection connection(db);
    ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
    // A cache of ten pages cannot hold the table, so the large UPDATE below has to write changed
    // pages into the database file before any commit. That is what makes the journal necessary for
    // recovery.
    ASSERT_EQ(connection.exec("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10;"
                              "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                              "BEGIN;"),
              std::nullopt);
    for (int i = 1; i <= kNotes; ++i) {
      ASSERT_EQ(connection.exec("INSERT INTO notes (id, body) VALUES (" + std::to_string(i) +
                                ", '" + note(i) + "')"),
                std::nullopt);
    }
    // The COMMIT fixes the state that recovery must return to. The UPDATE stays open, so
    // "overwritten" must not appear in any note the reference reads.
    ASSERT_EQ(connection.exec("COMMIT; BEGIN; UPDATE notes SET body = 'overwritten';"),
              std::nullopt);
    // More than ten pages' worth of journal shows that old page images were really written out,
    // not just held in memory.
    ASSERT_GT(fs::file_size(db.string() + "-journal"), 10u * 4096);
    // Database and journal are copied while the transaction is open, under matching names so that
    // the next opener finds the journal. The ROLLBACK afterwards touches only the originals.
    fs::copy_file(db, crashed);
    fs::copy_file(db.string() + "-journal", crashed.string() + "-journal");
    ASSERT_EQ(connection.exec("ROLLBACK"), std::nullopt);
  }
  const Json dump = reference_dump(crashed);
  EXPECT_EQ(member(dump, "integrity_check"), Json::array({"ok"}));
  EXPECT_EQ(member(dump, "cipher_integrity_check"), Json::array());
  expect_notes(member(dump, "tables"), kNotes);
}

// SQLite rewrites frames of a large transaction in place and fixes their checksums at commit;
// with psow=0 it also pads the WAL to whole sectors, splitting frame writes at the boundary.
TEST_F(ReferenceTool, RecoversAWalWhoseFramesTheCodecRewrote) {
  constexpr int kNotes = 1500;
  const fs::path db = dir_.path() / "vault.db";
  const fs::path crashed = dir_.path() / "crash" / "vault.db";
  {
    Connection connection("file:" + db.string() + "?psow=0");
    ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
    // With five cached pages, changed pages spill into the WAL long before the commit; without
    // checkpoints they also stay there for the copy.
    ASSERT_EQ(connection.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                              "PRAGMA cache_size = 5;"
                              "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                              "BEGIN;"),
              std::nullopt);
    for (int i = 1; i <= kNotes; ++i) {
      ASSERT_EQ(connection.exec("INSERT INTO notes (id, body) VALUES (" + std::to_string(i) +
                                ", 'draft')"),
                std::nullopt);
    }
    // Neighbouring notes share pages, so a page already spilled is changed again within the same
    // transaction and its frame is written anew.
    for (int i = 1; i <= kNotes; ++i) {
      ASSERT_EQ(connection.exec("UPDATE notes SET body = '" + note(i) +
                                "' WHERE id = " + std::to_string(i)),
                std::nullopt);
    }
    // Recovery stops at the first frame whose checksum does not fit, so a checksum left unrepaired
    // at this COMMIT would cost the notes. The second UPDATE keeps the text as it was, and the
    // expected rows stay the same.
    ASSERT_EQ(connection.exec("COMMIT; UPDATE notes SET body = body WHERE id = 1;"), std::nullopt);
    fs::create_directories(crashed.parent_path());
    fs::copy_file(db, crashed);
    fs::copy_file(db.string() + "-wal", crashed.string() + "-wal");
  }
  const Json dump = reference_dump(crashed);
  EXPECT_EQ(member(dump, "integrity_check"), Json::array({"ok"}));
  expect_notes(member(dump, "tables"), kNotes);
}

TEST_F(ReferenceTool, CodecRollsBackAHotJournalTheReferenceWrote) {
  constexpr int kNotes = 1000;
  const fs::path db = dir_.path() / "reference.db";
  const fs::path crash = dir_.path() / "crash";
  const ProgramRun written = run(
      {"crash-journal", db.string(), std::string(kKeyHex), std::to_string(kNotes), crash.string()});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  // Makes sure that the reference left a journal of real size, so that the opening below has
  // something to roll back.
  ASSERT_GT(fs::file_size(crash / "reference.db-journal"), 10u * 4096);

  Connection connection(crash / "reference.db");
  ASSERT_EQ(connection.value(key_statement(kKeyHex)), "ok");
  // The checks here and below see the notes as committed only if the codec has decrypted the
  // journal's old pages and put them back.
  EXPECT_EQ(connection.value("PRAGMA integrity_check"), "ok");
  expect_notes(dump_with_codec(connection), kNotes);
  EXPECT_FALSE(fs::exists(crash / "reference.db-journal")) << "the journal was played back";
}

}  // namespace
}  // namespace mirvak::testing
