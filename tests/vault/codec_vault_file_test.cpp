/*
 * Drives SQLite through a codec VFS that encrypts the database and its journals, then judges the
 * outcome by the bytes left on disk and by what a fresh connection reads back. A keyed test gives
 * the key statement before any other, because the first access to the file already needs the key.
 * Crash tests copy the database with its WAL or rollback journal while the connection is still
 * open, since a clean close would checkpoint or roll back first. Control cases without a key or on
 * the "unix" VFS show that a check does fail when nothing is encrypted. Registration tests cover
 * the process-wide state the fixture relies on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "vault/codec_fixture.h"

namespace mirvak::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kPage = 4096;
// Pasted unescaped into SQL literals, so it must not contain a single quote. Being ASCII, it has
// the same bytes in a UTF-8 database file as here, which lets a plain byte search find it.
constexpr std::string_view kMarker = "MIRVAK-GIZLI-METIN";

// The vault's own opening statements after the key.
constexpr const char* kVaultPragmas =
    "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA secure_delete = ON;";

// Rows that carry the marker text, spread over many pages.
std::string insert_marked_rows(int from, int to) {
  // Both ends are included: with from = 1 and to = 2000 the last step runs for i = 1999 and yields
  // 2000. The first row is produced before the WHERE is tested, so from must not exceed to. Each
  // body is the 18-character marker, the id between dashes and 200 zeros, which makes 224
  // characters for id 1234. The closing semicolon lets callers append further statements.
  return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(from) +
         " UNION ALL SELECT i + 1 FROM n "
         "WHERE i < " +
         std::to_string(to) + ") INSERT INTO notes (id, body) SELECT i, '" + std::string(kMarker) +
         "-' || i || '-' || hex(zeroblob(100)) FROM n;";
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory
// and can reuse names such as vault.db.
class VaultFile : public ::testing::Test {
 protected:
  // Registration has to precede the first connection: once SQLite has been initialized,
  // registering fails for the rest of the process, as the death test further down shows.
  void SetUp() override { ensure_codec(); }

  fs::path path(const char* name = "vault.db") const { return dir_.path() / name; }

  TempDir dir_;
};

TEST_F(VaultFile, OpensWithTheVaultStatementsAndReadsBack) {
  {
    Connection db(path());
    ASSERT_TRUE(db.is_open());
    EXPECT_EQ(db.value(key_statement(kKeyHex)), "ok");
    // The first read of the still empty file. A schema count of 0 shows that a new vault opens
    // under the key without an error.
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master"), "0");
    ASSERT_EQ(db.exec(kVaultPragmas), std::nullopt);
    ASSERT_EQ(db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                      "CREATE INDEX idx_notes_body ON notes(body);"),
              std::nullopt);
    ASSERT_EQ(db.exec(insert_marked_rows(1, 2000)), std::nullopt);
    // A negative value only asks for the current reserve; a value from 0 to 255 would request a
    // change.
    int reserve = -1;
    ASSERT_EQ(sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve),
              SQLITE_OK);
    // The reserve is the tail of each page that SQLite leaves to the codec: 16 bytes of IV and 64
    // bytes of HMAC. Content therefore ends at byte 4096 - 80 = 4016, the offset the damage cases
    // use.
    EXPECT_EQ(reserve, 80);
    EXPECT_EQ(db.value("PRAGMA page_size"), "4096");
  }
  // Read after the block has closed the connection, because the last close in WAL mode moves the
  // pages from the WAL into the database file.
  const auto bytes = file_bytes(path());
  ASSERT_GE(bytes.size(), 16u * kPage);
  // Compares the 15 visible characters of SQLite's header string and leaves out its final NUL. An
  // encrypted vault has its salt in the first 16 bytes instead.
  EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 15), "SQLite format 3");

  Connection db(path());
  EXPECT_EQ(db.value(key_statement(kKeyHex)), "ok");
  // One table and one index. An INTEGER PRIMARY KEY is the rowid itself and adds no index entry of
  // its own.
  EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master"), "2");
  ASSERT_EQ(db.exec(kVaultPragmas), std::nullopt);
  EXPECT_EQ(db.value("PRAGMA foreign_keys"), "1");
  EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(db.value("PRAGMA secure_delete"), "1");
  EXPECT_EQ(db.value("SELECT count(*) FROM notes"), "2000");
  EXPECT_EQ(db.value("SELECT body FROM notes WHERE id = 1234"),
            std::string(kMarker) + "-1234-" + std::string(200, '0'));
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
}

// Key and statements are the same for both files, so a difference in the first 16 bytes can only
// come from a salt chosen per file. The CREATE TABLE is needed because SQLite writes nothing to a
// new database before its first change.
TEST_F(VaultFile, EachNewVaultHasItsOwnSalt) {
  for (const char* name : {"a.db", "b.db"}) {
    Connection db(path(name));
    ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(db.exec("CREATE TABLE t (x)"), std::nullopt);
  }
  const auto a = file_bytes(path("a.db"));
  const auto b = file_bytes(path("b.db"));
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(std::vector(a.begin(), a.begin() + 16), std::vector(b.begin(), b.begin() + 16));
}

// A build that left the codec out would write plain SQLite, which PRAGMA key does not stop:
// the last case shows that such a file does show the marker.
TEST_F(VaultFile, NoPlainTextReachesTheDiskInAnyJournalMode) {
  struct Case {
    const char* label;
    const char* journal_mode;
    const char* uri_parameters;
    bool keyed;
    bool marker_expected;
  };
  const Case cases[] = {
      {"WAL", "WAL", "", true, false},
      // SQLite then splits frame writes at sector boundaries.
      {"WAL padded to whole sectors", "WAL", "?psow=0", true, false},
      {"rollback journal kept after commit", "PERSIST", "", true, false},
      {"rollback journal deleted after commit", "DELETE", "", true, false},
      {"control: no key", "WAL", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A directory per case, so that the scan cannot pick up files left by the case before.
    TempDir dir;
    const fs::path db_path = dir.path() / "vault.db";
    // Scans whatever lies in the directory instead of a list of known names, so the database, the
    // WAL, its index and the rollback journal are covered alike.
    auto marked_files = [&] {
      std::vector<std::string> found;
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (holds_text(file_bytes(entry.path()), kMarker)) found.push_back(entry.path().filename());
      }
      return found;
    };
    {
      Connection db("file:" + db_path.string() + c.uri_parameters);
      if (c.keyed) {
        ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
      }
      // Without automatic checkpoints the frames stay in the WAL for the scan. The cache of 20
      // pages is far smaller than the inserted data, so pages also reach the disk in the middle of
      // a transaction.
      ASSERT_EQ(db.exec(std::string("PRAGMA journal_mode = ") + c.journal_mode +
                        "; PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = 20;"
                        "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"),
                std::nullopt);
      ASSERT_EQ(db.exec(insert_marked_rows(1, 3000)), std::nullopt);
      // Old page images of these rows go to the rollback journal.
      ASSERT_EQ(db.exec("UPDATE notes SET body = body || '-x' WHERE id % 3 = 0"), std::nullopt);
      // Rolling back a change larger than the cache makes SQLite read old pages back, in the
      // rollback modes from the journal. The count of 3000 shows that they decrypt correctly.
      ASSERT_EQ(db.exec("BEGIN; DELETE FROM notes WHERE id > 2500; ROLLBACK;"), std::nullopt);
      EXPECT_EQ(db.value("SELECT count(*) FROM notes"), "3000");
      // The size checks keep the scan from passing on an empty side file: more than 40960 bytes of
      // journal or WAL must be there. PERSIST leaves the journal's content in place after the
      // commit, whereas DELETE removes the file, so there is nothing to measure in that case.
      if (std::string(c.journal_mode) == "PERSIST") {
        EXPECT_GT(fs::file_size(db_path.string() + "-journal"), 10u * kPage);
      }
      if (std::string(c.journal_mode) == "WAL") {
        EXPECT_GT(fs::file_size(db_path.string() + "-wal"), 10u * kPage);
      }
      // Scanned twice because the files differ: while open, the WAL still holds the frames; after
      // closing, their content has moved into the database file and the WAL is gone.
      EXPECT_EQ(marked_files().empty(), !c.marker_expected) << "while open";
    }
    EXPECT_EQ(marked_files().empty(), !c.marker_expected) << "after closing";
  }
}

TEST_F(VaultFile, RecoversCommittedTransactionsFromTheWalAfterACrash) {
  const fs::path crashed = path("crashed.db");
  {
    Connection db(path());
    ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(db.exec(kVaultPragmas), std::nullopt);
    ASSERT_EQ(db.exec("PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = 10;"
                      "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"),
              std::nullopt);
    ASSERT_EQ(db.exec(insert_marked_rows(1, 1000)), std::nullopt);
    ASSERT_EQ(db.exec("UPDATE notes SET body = 'changed' WHERE id <= 10"), std::nullopt);
    // Marks where the committed frames end. The assertion after the next insert needs it to prove
    // that uncommitted frames really reached the WAL; otherwise recovery would have nothing to
    // discard.
    const auto committed_wal_size = fs::file_size(path().string() + "-wal");
    // Not committed: a small cache spills these pages into the WAL as frames without a commit.
    ASSERT_EQ(db.exec("BEGIN;" + insert_marked_rows(1001, 3000)), std::nullopt);
    ASSERT_GT(fs::file_size(path().string() + "-wal"), committed_wal_size + 10 * kPage);
    // Copied inside the open transaction, as a crash would leave the files. The copied WAL must be
    // named after the copied database or SQLite would not find it. The -shm file is left out
    // because SQLite rebuilds that index from the WAL.
    fs::copy_file(path(), crashed);
    fs::copy_file(path().string() + "-wal", crashed.string() + "-wal");
  }
  Connection db(crashed);
  ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
  // Recovery stops at the last commit frame, so ids 1001 to 3000 are gone while the separately
  // committed change to ids 1 to 10 remains.
  EXPECT_EQ(db.value("SELECT count(*) FROM notes"), "1000");
  EXPECT_EQ(db.value("SELECT count(*) FROM notes WHERE body = 'changed'"), "10");
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
}

TEST_F(VaultFile, WrongKeyLeavesTheVaultAndItsWalUnchanged) {
  const fs::path crashed = path("crashed.db");
  {
    Connection db(path());
    ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(db.exec(std::string(kVaultPragmas) +
                      "PRAGMA wal_autocheckpoint = 0;"
                      "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);" +
                      insert_marked_rows(1, 500)),
              std::nullopt);
    fs::copy_file(path(), crashed);
    fs::copy_file(path().string() + "-wal", crashed.string() + "-wal");
  }
  // Snapshots taken before the wrong key is tried. Closing the last connection normally
  // checkpoints and deletes the WAL, so the comparison has to come after that connection is
  // closed.
  const auto database = file_bytes(crashed);
  const auto wal = file_bytes(crashed.string() + "-wal");
  ASSERT_GT(wal.size(), 10u * kPage);
  {
    Connection db(crashed);
    // The key statement answers "ok" for a wrong key too, because it does not read the file. The
    // mismatch shows at the first query.
    ASSERT_EQ(db.value(key_statement(kOtherKeyHex)), "ok");
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master"), "error: file is not a database");
  }
  EXPECT_EQ(file_bytes(crashed), database);
  EXPECT_EQ(file_bytes(crashed.string() + "-wal"), wal);

  Connection db(crashed);
  ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
  EXPECT_EQ(db.value("SELECT count(*) FROM notes"), "500");
}

// With a cache far smaller than a transaction, SQLite spills pages into the WAL, rewrites those
// frames in place when the pages change again, and recomputes the checksums at the commit; with
// psow=0 it then pads the WAL to a sector boundary with more frames.
TEST_F(VaultFile, RecoversATransactionWhoseFramesWereRewrittenInPlace) {
  const fs::path crashed = path("crashed.db");
  {
    Connection db("file:" + path().string() + "?psow=0");
    ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(db.exec(kVaultPragmas), std::nullopt);
    // The insert and two updates share one transaction and touch the same pages again, which
    // causes the rewriting. The last update commits separately and its frames follow the
    // recomputed ones. WAL checksums are cumulative, so a wrong one at the first commit would also
    // cut off this later transaction.
    ASSERT_EQ(db.exec("PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = 5;"
                      "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                      "BEGIN;" +
                      insert_marked_rows(1, 1500) +
                      "UPDATE notes SET body = 'first ' || id;"
                      "UPDATE notes SET body = body || ' second' WHERE id % 2 = 0;"
                      "COMMIT;"
                      "UPDATE notes SET body = body || ' third' WHERE id <= 100;"),
              std::nullopt);
    fs::copy_file(path(), crashed);
    fs::copy_file(path().string() + "-wal", crashed.string() + "-wal");
  }
  Connection db(crashed);
  ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
  EXPECT_EQ(db.value("SELECT count(*) FROM notes"), "1500");
  // The three ids tell the updates apart: 1 is odd and at most 100, so it gets only "third"; 1000
  // is even and above 100, so only "second"; 1499 gets neither.
  EXPECT_EQ(db.value("SELECT body FROM notes WHERE id = 1"), "first 1 third");
  EXPECT_EQ(db.value("SELECT body FROM notes WHERE id = 1000"), "first 1000 second");
  EXPECT_EQ(db.value("SELECT body FROM notes WHERE id = 1499"), "first 1499");
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
}

TEST_F(VaultFile, RollsBackThroughTheEncryptedJournalAfterACrash) {
  const fs::path crashed = path("crashed.db");
  Connection db(path());
  ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
  ASSERT_EQ(db.exec("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 10;"
                    "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"),
            std::nullopt);
  ASSERT_EQ(db.exec(insert_marked_rows(1, 2000)), std::nullopt);
  const auto committed = file_bytes(path());
  // The small cache makes SQLite write changed pages into the database before the commit,
  // after saving their old images in the (then hot) journal.
  ASSERT_EQ(db.exec("BEGIN; UPDATE notes SET body = 'overwritten';"), std::nullopt);
  // Proves that uncommitted pages are already in the database file. Without that the copy would
  // read correctly even if its journal were ignored.
  ASSERT_NE(file_bytes(path()), committed);
  ASSERT_GT(fs::file_size(path().string() + "-journal"), 10u * kPage);
  fs::copy_file(path(), crashed);
  fs::copy_file(path().string() + "-journal", crashed.string() + "-journal");
  ASSERT_EQ(db.exec("ROLLBACK"), std::nullopt);
  EXPECT_EQ(db.value("SELECT count(*) FROM notes WHERE body = 'overwritten'"), "0");
  db.close();

  Connection recovered(crashed);
  // The key must be in place before the first read, because that read finds the hot journal and
  // has to decrypt the saved pages to play them back.
  ASSERT_EQ(recovered.value(key_statement(kKeyHex)), "ok");
  EXPECT_EQ(recovered.value("SELECT count(*) FROM notes WHERE body = 'overwritten'"), "0");
  EXPECT_EQ(recovered.value("SELECT count(*) FROM notes"), "2000");
  EXPECT_EQ(recovered.value("PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(fs::exists(crashed.string() + "-journal")) << "the journal was played back";
}

// SQLite's temporary files (temporary tables, sorts, statement journals) hold the vault's
// content in clear: none may be opened on the disk.
TEST_F(VaultFile, KeepsTemporaryStorageInMemory) {
  // Counts open descriptors instead of listing a directory, because SQLite unlinks its temporary
  // files on Unix right after opening them. The link in /proc still shows the name, with SQLite's
  // prefix "etilqs_". The error_code overload yields an empty path instead of throwing when a link
  // cannot be read.
  auto open_temporary_files = [] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto target = fs::read_symlink(entry.path(), error).string();
      if (target.find("etilqs_") != std::string::npos) ++count;
    }
    return count;
  };
  struct Case {
    const char* label;
    const char* vfs;
    bool files_expected;
  };
  const Case cases[] = {
      {"through the codec", kVaultCodecVfs, false},
      {"control: SQLite's own VFS", "unix", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    Connection db(dir.path() / "vault.db", c.vfs);
    // Compares addresses, not text, which works because the table row holds this very constant.
    if (c.vfs == kVaultCodecVfs) {
      ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
    }
    // Asks for temporary files explicitly and keeps both caches at 10 pages, so that the sort and
    // the temporary table outgrow memory. The control case shows that this load does open files
    // under SQLite's own VFS.
    ASSERT_EQ(db.exec("PRAGMA temp_store = FILE; PRAGMA cache_size = 10;"
                      "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);" +
                      insert_marked_rows(1, 3000) +
                      "PRAGMA temp.cache_size = 10;"
                      "CREATE TEMP TABLE copy AS SELECT * FROM notes ORDER BY body DESC;"),
              std::nullopt);
    EXPECT_EQ(db.value("SELECT count(*) FROM copy"), "3000");
    // Counted while the connection is open, since closing it drops the temporary table and its
    // file.
    EXPECT_EQ(open_temporary_files() > 0, c.files_expected);
  }
}

TEST_F(VaultFile, DamagedOrForeignFilesAreRefusedAndLeftUnchanged) {
  // A vault in WAL mode with a table over about 20 pages, closed cleanly.
  std::vector<std::uint8_t> vault;
  {
    TempDir source;
    Connection db(source.path() / "vault.db");
    ASSERT_EQ(db.value(key_statement(kKeyHex)), "ok");
    ASSERT_EQ(db.exec(std::string(kVaultPragmas) +
                      "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);" +
                      insert_marked_rows(1, 300)),
              std::nullopt);
    db.close();
    vault = file_bytes(source.path() / "vault.db");
  }
  // Guarantees that the offsets below lie inside the file. The highest one flipped is the end of
  // page 6, byte 24575, and the longest cut keeps 28772 bytes.
  ASSERT_GE(vault.size(), 10u * kPage);
  std::vector<std::uint8_t> plain;
  {
    TempDir source;
    Connection db(source.path() / "plain.db", "unix");
    ASSERT_EQ(db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);" +
                      insert_marked_rows(1, 300)),
              std::nullopt);
    db.close();
    plain = file_bytes(source.path() / "plain.db");
  }
  // Works on a copy and changes a single bit, so the cases stay independent and show that the
  // smallest damage is noticed.
  auto flipped = [&](std::size_t offset) {
    auto bytes = vault;
    bytes[offset] ^= 0x01;
    return bytes;
  };
  auto cut = [&](std::size_t size) { return std::vector(vault.begin(), vault.begin() + size); };
  constexpr std::size_t kMiddle = 5 * kPage;  // start of page 6
  // Which message appears depends on the page: if page 1 cannot be verified, the file does not
  // count as a database at all. If page 1 is intact and a later page is damaged or absent, SQLite
  // reports a malformed image.
  constexpr std::string_view kNotADatabase = "file is not a database";
  constexpr std::string_view kMalformed = "database disk image is malformed";

  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    std::string_view key;
    std::string_view error;
  };
  // Offsets follow the page layout: salt in bytes 0 to 15 of page 1, then content, the IV from
  // 4016 and the HMAC from 4032 to 4095. In page 6 the same parts are reached by adding kMiddle,
  // so kMiddle + 4095 is the last byte of its HMAC.
  const Case cases[] = {
      {"wrong key", vault, kOtherKeyHex, kNotADatabase},
      {"a plain SQLite file", plain, kKeyHex, kNotADatabase},
      {"a file of 1023 bytes", cut(1023), kKeyHex, kNotADatabase},
      {"truncated to whole pages", cut(4 * kPage), kKeyHex, kMalformed},
      {"truncated inside a page", cut(7 * kPage + 100), kKeyHex, kMalformed},
      {"a flipped salt byte", flipped(5), kKeyHex, kNotADatabase},
      {"a flipped byte in page 1", flipped(16 + 300), kKeyHex, kNotADatabase},
      {"a flipped byte in page 1's IV", flipped(4016 + 2), kKeyHex, kNotADatabase},
      {"a flipped byte in page 1's HMAC", flipped(4032 + 40), kKeyHex, kNotADatabase},
      {"a flipped byte in a middle page", flipped(kMiddle + 700), kKeyHex, kMalformed},
      {"a flipped byte in a middle page's IV", flipped(kMiddle + 4016 + 9), kKeyHex, kMalformed},
      {"a flipped byte in a middle page's HMAC", flipped(kMiddle + 4095), kKeyHex, kMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path file = dir.path() / "vault.db";
    write_file(file, c.bytes);
    std::string error;
    {
      Connection db(file);
      ASSERT_EQ(db.value(key_statement(c.key)), "ok");
      // Goes from page 1 outwards: the schema first, then the table's pages, then the whole file.
      // The first failure ends the loop. If no query fails, error stays empty and the comparison
      // below reports it.
      for (const char* query :
           {"SELECT count(*) FROM sqlite_master", "SELECT count(*), sum(length(body)) FROM notes",
            "PRAGMA integrity_check"}) {
        std::string failure;
        const auto result = db.rows(query, &failure);
        if (!result) {
          error = failure;
          break;
        }
      }
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(file_bytes(file), c.bytes) << "the file was changed";
    EXPECT_FALSE(fs::exists(file.string() + "-journal"));
  }
}

TEST_F(VaultFile, KeyPragmaTakesOnlyARawKeyAndKeepsItOnceUsed) {
  Connection db(path());
  struct Case {
    const char* label;
    std::string statement;
    std::string answer;
  };
  const std::string refused_form = "error: the key must be given as x'<64 hexadecimal digits>'";
  const std::string unsupported =
      "error: only PRAGMA key = \"x'<64 hexadecimal digits>'\" is supported";
  // The statements run in order on one unused connection, so a refused one must leave it able to
  // take a key. The wrong key has to stay last because the database is created under it. The
  // substr(2) drops two digits and leaves 62 of the 64.
  const Case before_use[] = {
      {"a passphrase", "PRAGMA key = 'correct horse battery staple'", refused_form},
      {"too few digits", "PRAGMA key = \"x'" + std::string(kKeyHex.substr(2)) + "'\"",
       refused_form},
      {"rekey", "PRAGMA rekey = \"x'" + std::string(kKeyHex) + "'\"", unsupported},
      {"hexkey", "PRAGMA hexkey = '" + std::string(kKeyHex) + "'", unsupported},
      {"a wrong key first", key_statement(kOtherKeyHex), "ok"},
  };
  for (const auto& c : before_use) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(db.value(c.statement), c.answer);
  }
  // The file is new: the wrong key given last is the one it is created under.
  ASSERT_EQ(db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);"), std::nullopt);
  EXPECT_EQ(db.value(key_statement(kKeyHex)),
            "error: the key of a database in use cannot be changed");
  EXPECT_EQ(db.value(key_statement(kOtherKeyHex)), "ok") << "the same key again";
  EXPECT_EQ(db.value("SELECT x FROM t"), "1");
  db.close();

  // A wrong key that has failed can be replaced by the right one on the same connection.
  Connection again(path());
  // The roles are reversed here: the file was created under kOtherKeyHex, so kKeyHex is the wrong
  // key. It can still be replaced because no read has succeeded with it, unlike on the connection
  // above.
  ASSERT_EQ(again.value(key_statement(kKeyHex)), "ok");
  EXPECT_EQ(again.value("SELECT x FROM t"), "error: file is not a database");
  ASSERT_EQ(again.value(key_statement(kOtherKeyHex)), "ok");
  EXPECT_EQ(again.value("SELECT x FROM t"), "1");
}

TEST(VaultCodecRegistration, HappensOnceWhateverTheNumberOfCallersAndThreads) {
  std::vector<std::thread> callers;
  // Holds int, not bool: vector<bool> packs its elements into shared words, so threads writing
  // neighbouring elements would race. Each thread writes only its own index, and the vector is
  // read after the joins.
  std::vector<int> succeeded(8, 0);
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&succeeded, i] { succeeded[i] = register_vault_codec().has_value(); });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(succeeded, std::vector<int>(8, 1));
  ASSERT_TRUE(register_vault_codec().has_value());

  sqlite3_vfs* codec = sqlite3_vfs_find("mirvak-vault-codec");
  ASSERT_NE(codec, nullptr);
  // Only connections that name it go through it: SQLite's default stays its own.
  EXPECT_EQ(sqlite3_vfs_find(nullptr), sqlite3_vfs_find("unix"));
  // It wraps SQLite's own VFS, not itself.
  EXPECT_EQ(static_cast<sqlite3_vfs*>(codec->pAppData), sqlite3_vfs_find("unix"));
}

TEST(VaultCodecRegistration, FailsWhenSqliteRanBeforeItsMemoryCouldBeMadeToBeWiped) {
  // The "threadsafe" style starts the test program anew for the child instead of only forking it.
  // SQLite's state is per process, and a forked child would inherit a codec that earlier tests had
  // already registered.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
        auto first = register_vault_codec();
        auto again = register_vault_codec();
        const bool refused = !first && first.error().kind() == AppError::Kind::Database && !again &&
                             again.error() == first.error();
        std::_Exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(VaultFile, DatabasesWithoutAKeyStayPlainSqlite) {
  {
    Connection db(path("plain.db"));
    ASSERT_EQ(db.exec("CREATE TABLE t (x); INSERT INTO t VALUES ('" + std::string(kMarker) + "');"),
              std::nullopt);
  }
  const auto bytes = file_bytes(path("plain.db"));
  // The explicit length of 16 keeps the NUL that ends SQLite's header string; without it the
  // constructor would stop after 15 characters.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), std::string("SQLite format 3\0", 16));
  // Reopened through SQLite's own VFS to show that an unkeyed file needs nothing from the codec to
  // be read.
  Connection db(path("plain.db"), "unix");
  EXPECT_EQ(db.value("SELECT x FROM t"), kMarker);
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace mirvak::testing
