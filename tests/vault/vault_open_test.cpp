/*
 * Checks how a vault file is created, opened, refused and closed, judged both by what Vault
 * answers and by what is left on disk. Refusals are compared as whole AppError values or message
 * texts, and the folder listing or the file's bytes are then read again, so an answer that is
 * right but wrote something still fails. Keys come from vault_key(seed): the same seed gives the
 * same key, which is how a test reopens a vault or tries a wrong key. Order matters around
 * closing: the write-ahead log is merged into vault.db when the vault goes, so tests end a vault's
 * scope or reset it before they reopen the file or compare its bytes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/vault_test_support.h"
#include "vault/codec/vault_codec.h"
#include "vault/schema.h"
#include "vault/vault.h"

namespace mirvak {
namespace {

using vault_test::file_bytes;
using vault_test::folder_entries;
using vault_test::integer_of;
using vault_test::vault_key;

// gtest builds a new fixture object for each test, so every test starts with an empty folder of
// its own and none can meet another's vault.
class VaultOpenTest : public ::testing::Test {
 protected:
  // Only the path: nothing exists there until a test creates a vault or writes a file.
  std::filesystem::path vault_path() const { return dir_.path() / "vault.db"; }

  // A vault with one conversation, closed again.
  void make_vault(const Secret& key) {
    // The vault is a local, so its connection is closed on return and callers find a settled file
    // they may reopen or read byte by byte.
    auto vault = Vault::create(vault_path(), key);
    ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
    vault_test::run_sql(*vault,
                        "INSERT INTO conversations (id, title, created_at, updated_at) "
                        "VALUES ('c1', 'Kira davası', '2024-01-01T00:00:00+00:00', "
                        "'2024-01-01T00:00:00+00:00')");
  }

  // Outlives the vaults a test body holds as locals: those close first, then the folder is
  // removed.
  testing::TempDir dir_;
};

TEST_F(VaultOpenTest, OpeningAMissingVaultAnswersVaultMissingAndCreatesNothing) {
  auto vault = Vault::open_existing(vault_path(), vault_key(1));
  ASSERT_FALSE(vault.has_value());
  EXPECT_EQ(vault.error(), AppError::vault_missing());
  // An empty listing shows that the attempt did not leave a new database behind, which SQLite
  // would do if the file were opened with its create flag.
  EXPECT_TRUE(folder_entries(dir_.path()).empty());

  // A missing folder on the way is no different.
  auto deeper = Vault::open_existing(dir_.path() / "absent" / "vault.db", vault_key(1));
  ASSERT_FALSE(deeper.has_value());
  EXPECT_EQ(deeper.error(), AppError::vault_missing());
  EXPECT_TRUE(folder_entries(dir_.path()).empty());
}

TEST_F(VaultOpenTest, CreatingOverAnythingPresentAnswersVaultAlreadyExistsAndTouchesNothing) {
  struct Case {
    const char* label;
    bool folder;
    std::string bytes;
  };
  // The explicit length keeps the bytes after the embedded NUL: 11 characters of text, the three
  // escaped bytes and the literal's own terminating NUL make 15. Built without it, the string
  // would end after "not a vault".
  const Case cases[] = {
      {"empty file", false, ""},
      {"file with bytes", false, std::string("not a vault\0\x01\xff", 15)},
      {"folder", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A folder per case, because the last case puts a directory where the others put a file.
    testing::TempDir dir;
    const auto path = dir.path() / "vault.db";
    if (c.folder) {
      std::filesystem::create_directory(path);
    } else {
      vault_test::write_file(path, c.bytes);
    }
    auto vault = Vault::create(path, vault_key(1));
    ASSERT_FALSE(vault.has_value());
    EXPECT_EQ(vault.error(), AppError::vault_already_exists());
    // The exact set also rules out side files such as vault.db-wal or a journal next to the
    // refused path.
    EXPECT_EQ(folder_entries(dir.path()), std::set<std::string>{"vault.db"});
    if (!c.folder) {
      EXPECT_EQ(file_bytes(path), c.bytes);
    }
  }
}

TEST_F(VaultOpenTest, CreateMakesMissingFoldersAndTheVaultReopensWithItsKey) {
  const auto path = dir_.path() / "a" / "b" / "vault.db";
  {
    // The inner scope closes this vault before the same file is opened again below.
    auto vault = Vault::create(path, vault_key(3));
    ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
    EXPECT_EQ(vault->path(), path);
  }
  auto reopened = Vault::open_existing(path, vault_key(3));
  ASSERT_TRUE(reopened.has_value()) << ::testing::PrintToString(reopened.error());
  // The schema version is written out here, so raising kSchemaVersion needs this number changed
  // too; AVaultMovesWithItsConnection compares with the constant instead.
  EXPECT_EQ(integer_of(*reopened, "PRAGMA user_version"), 4);
}

TEST_F(VaultOpenTest, CreateAnswersIoWhenTheFolderCannotBeMade) {
  // A regular file where a parent folder is needed makes the failure independent of permissions,
  // so the test gives the same answer when run as root.
  vault_test::write_file(dir_.path() / "plain-file", "x");
  auto vault = Vault::create(dir_.path() / "plain-file" / "sub" / "vault.db", vault_key(1));
  ASSERT_FALSE(vault.has_value());
  // ENOTDIR as Linux words it (strerror), with its number.
  EXPECT_EQ(vault.error(), AppError::io("Not a directory (20)"));
  EXPECT_EQ(folder_entries(dir_.path()), std::set<std::string>{"plain-file"});
}

TEST_F(VaultOpenTest, AnotherKeyAnswersWrongKeyAndLeavesTheFileAsItWas) {
  make_vault(vault_key(1));
  // Read after make_vault has closed its vault; with one still open, recent rows could sit in the
  // write-ahead log instead.
  const std::string before = file_bytes(vault_path());

  auto wrong = Vault::open_existing(vault_path(), vault_key(2));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), AppError::wrong_key());
  EXPECT_EQ(file_bytes(vault_path()), before);

  // The right key must still work after a refused one, and the row must read back, not just the
  // file open.
  auto right = Vault::open_existing(vault_path(), vault_key(1));
  ASSERT_TRUE(right.has_value()) << ::testing::PrintToString(right.error());
  EXPECT_EQ(vault_test::column_texts(*right, "SELECT title FROM conversations"),
            std::vector<std::string>{"Kira davası"});
}

TEST_F(VaultOpenTest, AWrongKeyAndADamagedPageAreToldApartByTheirCodeNotTheirWords) {
  // Declared outside the block because the page number is needed after the vault is closed, to
  // find the byte to damage.
  std::int64_t root_page = 0;
  {
    auto vault = Vault::create(vault_path(), vault_key(1));
    ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
    // Enough rows for the table to spread over pages below an interior root page.
    vault_test::run_sql(*vault,
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "300) INSERT INTO conversations (id, title, created_at, updated_at) "
                        "SELECT 'c' || i, printf('%.*c', 200, 'x'), '2024-01-01T00:00:00+00:00', "
                        "'2024-01-01T00:00:00+00:00' FROM n");
    // SQLite numbers pages from 1 and keeps each table's root page number in sqlite_master.
    root_page =
        integer_of(*vault, "SELECT rootpage FROM sqlite_master WHERE name = 'conversations'");
    // Page 1 holds the database header and the schema table, which opening needs, so the damage
    // has to land on a later page. The check also stops on the -999 that integer_of gives on
    // failure.
    ASSERT_GT(root_page, 1);
    // A failure whose text holds the old words is the database's own, not the key's.
    auto named = vault->connection().prepare("SELECT * FROM encrypted");
    ASSERT_FALSE(named.has_value());
    EXPECT_EQ(named.error(), AppError::database("no such table: encrypted"));
  }
  const std::string intact = file_bytes(vault_path());

  auto wrong = Vault::open_existing(vault_path(), vault_key(2));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), AppError::wrong_key());
  EXPECT_EQ(file_bytes(vault_path()), intact);

  // One byte of the table's root page changed on disk: the key still opens the file, so the
  // page is damage, not a wrong key.
  std::string damaged = intact;
  // Page n starts at (n - 1) * 4096, so a root page of 5 would put the change at 4 * 4096 + 1000 =
  // 17384. XOR with 1 flips one bit, so the byte is sure to differ from the intact one.
  damaged[static_cast<std::size_t>(root_page - 1) * 4096 + 1000] ^= 0x01;
  vault_test::write_file(vault_path(), damaged);
  auto vault = Vault::open_existing(vault_path(), vault_key(1));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
  // Preparing needs only the schema, so it succeeds. The first step has to go through the table's
  // root page to reach the titles, and that is where the damage shows.
  auto read = vault->connection().prepare("SELECT sum(length(title)) FROM conversations");
  ASSERT_TRUE(read.has_value()) << ::testing::PrintToString(read.error());
  auto row = read->step_to_row();
  ASSERT_FALSE(row.has_value());
  EXPECT_EQ(row.error(), AppError::database("database disk image is malformed"));
}

TEST_F(VaultOpenTest, AFileShorterThanAPageIsRefusedAndLeftAsItWas) {
  // The codec would take such a file for a new database and write an empty vault over it.
  struct Case {
    const char* label;
    std::string bytes;
  };
  // The sizes run from nothing to 4095, one below the 4096-byte page, so a check for an empty file
  // alone would not pass.
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"one byte short of a page", std::string(4095, '\x5a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    vault_test::write_file(vault_path(), c.bytes);
    auto vault = Vault::open_existing(vault_path(), vault_key(1));
    ASSERT_FALSE(vault.has_value());
    // The message carries the file's size: the last case must read "(4095 bayt)".
    EXPECT_EQ(app_error_message(vault.error()),
              "Veritabanı hatası: kasa dosyası eksik ya da bozuk (" +
                  std::to_string(c.bytes.size()) + " bayt); dosyaya dokunulmadı");
    // Comparing inside EXPECT_TRUE keeps up to 4095 raw bytes out of the failure message.
    EXPECT_TRUE(file_bytes(vault_path()) == c.bytes) << "left as it was";
    EXPECT_EQ(folder_entries(dir_.path()), std::set<std::string>{"vault.db"});
  }
}

TEST_F(VaultOpenTest, OnlyTheOwnerMayReadOrWriteTheVaultFiles) {
  using std::filesystem::perms;
  const auto mode = [](const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & perms::mask;
  };
  const auto wal = [this] { return std::filesystem::path(vault_path().string() + "-wal"); };
  const auto shm = [this] { return std::filesystem::path(vault_path().string() + "-shm"); };
  // Under 022 a file requested with mode 0666 comes out as 0644, so owner-only modes below must
  // come from the vault's code and not from a strict umask of whoever runs the test. The mask
  // belongs to the whole process, hence the old one is kept to be put back.
  const mode_t old_mask = ::umask(022);
  {
    make_vault(vault_key(1));
    auto vault = Vault::open_existing(vault_path(), vault_key(1));
    ASSERT_TRUE(vault.has_value());
    // A write while the vault stays open ensures that the -wal and -shm files exist for the loop
    // below, which demands all three.
    vault_test::run_sql(*vault, "UPDATE conversations SET title = 'Yeni başlık'");
    for (const auto& file : {vault_path(), wal(), shm()}) {
      SCOPED_TRACE(file.filename().string());
      ASSERT_TRUE(std::filesystem::exists(file));
      EXPECT_EQ(mode(file), perms::owner_read | perms::owner_write);
    }
  }
  // Files of an earlier, wider mode are narrowed by the next opening.
  const auto wide = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  // Closing the last connection normally removes the side files, so only those still there can be
  // widened; widening to 0644 gives the next opening something to narrow.
  for (const auto& file : {vault_path(), wal(), shm()}) {
    if (std::filesystem::exists(file)) std::filesystem::permissions(file, wide);
  }
  {
    auto vault = Vault::open_existing(vault_path(), vault_key(1));
    ASSERT_TRUE(vault.has_value());
    for (const auto& file : {vault_path(), wal(), shm()}) {
      SCOPED_TRACE(file.filename().string());
      if (std::filesystem::exists(file)) {
        EXPECT_EQ(mode(file), perms::owner_read | perms::owner_write);
      }
    }
  }
  ::umask(old_mask);
}

TEST_F(VaultOpenTest, APlainDatabaseFileAnswersWrongKey) {
  // As at the application's start, before anything else uses SQLite.
  ASSERT_TRUE(register_vault_codec().has_value());
  // Written through SQLite's own unix VFS, so the file is an ordinary unencrypted database.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(vault_path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            "unix"),
            SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
      SQLITE_OK);
  // Closed before the bytes are read, so the comparison at the end is against a finished file.
  sqlite3_close(db);
  const std::string before = file_bytes(vault_path());

  // This file consists of whole pages, so the refusal of files shorter than a page does not apply;
  // content that does not fit the key gets the same answer as a wrong key.
  auto vault = Vault::open_existing(vault_path(), vault_key(1));
  ASSERT_FALSE(vault.has_value());
  EXPECT_EQ(vault.error(), AppError::wrong_key());
  EXPECT_EQ(file_bytes(vault_path()), before);
}

TEST_F(VaultOpenTest, TheFilesOnDiskHoldNoPlaintext) {
  // Plain ASCII, so the stored title would appear byte for byte in an unencrypted file.
  const std::string marker = "GIZLI-MUVEKKIL-7319";
  auto created = Vault::create(vault_path(), vault_key(1));
  ASSERT_TRUE(created.has_value()) << ::testing::PrintToString(created.error());
  // Held in an optional so that reset() can close the vault in the middle of the test.
  std::optional<Vault> vault(std::move(*created));
  vault_test::run_sql(
      *vault, "INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c1', '" +
                  marker + "', 't', 't')");

  // While open the new rows sit in the write-ahead log; after closing, in the main file.
  const auto assert_no_plaintext = [&](const std::filesystem::path& path) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = file_bytes(path);
    EXPECT_EQ(bytes.find(marker), std::string::npos);
    // An ordinary SQLite file begins with this text, and the two searches after it look for the
    // schema's SQL and a table name, which SQLite stores as text.
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(bytes.find("CREATE TABLE"), std::string::npos);
    EXPECT_EQ(bytes.find("conversations"), std::string::npos);
  };
  const auto wal = std::filesystem::path(vault_path().string() + "-wal");
  // Without a log on disk the row's whereabouts would be unknown and the search in it would prove
  // nothing.
  ASSERT_TRUE(std::filesystem::exists(wal));
  assert_no_plaintext(vault_path());
  assert_no_plaintext(wal);

  // Closing moves the new row from the log into vault.db, so the second search of that file covers
  // the row as well as the schema.
  vault.reset();
  ASSERT_GT(std::filesystem::file_size(vault_path()), 0u);
  assert_no_plaintext(vault_path());
}

TEST_F(VaultOpenTest, EveryOpeningTurnsOnForeignKeysWalAndSecureDelete) {
  make_vault(vault_key(1));
  struct Case {
    const char* label;
    // Both functions share this signature, so one loop can hold them to the same settings.
    Result<Vault> (*open)(const std::filesystem::path&, const Secret&);
  };
  const Case cases[] = {
      {"open", &Vault::open},
      {"open_existing", &Vault::open_existing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto vault = c.open(vault_path(), vault_key(1));
    ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
    // SQLite keeps foreign_keys and secure_delete per connection, not in the file, so each opening
    // has to set them again. WAL mode is recorded in the file.
    EXPECT_EQ(integer_of(*vault, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(vault_test::column_texts(*vault, "PRAGMA journal_mode"),
              std::vector<std::string>{"wal"});
    // 1 is the full setting; SQLite's "fast" variant would read as 2.
    EXPECT_EQ(integer_of(*vault, "PRAGMA secure_delete"), 1);
  }
}

TEST_F(VaultOpenTest, BadPathsAndKeysAnswerDatabaseAndCreateNothing) {
  struct Case {
    const char* label;
    std::filesystem::path path;
    Secret key;
    std::string text;
  };
  // The length 9 counts the NUL inside "va\0ult.db", which a C string would cut to "va". The byte
  // 0xff occurs in no UTF-8 text. Key sizes 31 and 33 lie on either side of the required 32.
  Case cases[] = {
      {"NUL in the path", dir_.path() / std::string("va\0ult.db", 9), vault_key(1),
       "the vault path holds a NUL character"},
      {"path not UTF-8", dir_.path() / "vault\xff.db", vault_key(1),
       "the vault path is not UTF-8 text"},
      {"short key", dir_.path() / "vault.db", Secret(31), "the vault key is not 32 bytes long"},
      {"long key", dir_.path() / "vault.db", Secret(33), "the vault key is not 32 bytes long"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto opened = Vault::open(c.path, c.key);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), AppError::database(c.text));
    auto created = Vault::create(c.path, c.key);
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error(), AppError::database(c.text));
    // Checked in each pass, so the shared folder is known to be empty before the next case.
    EXPECT_TRUE(folder_entries(dir_.path()).empty());
  }
}

TEST_F(VaultOpenTest, KeyMatchesOnlyTheKeyTheVaultWasOpenedWith) {
  auto vault = Vault::create(vault_path(), vault_key(5));
  ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());

  // Changes exactly one bit of the vault's key: flipped(16, 3) turns byte 16 from 12 into 4, since
  // 12 ^ 8 = 4.
  const auto flipped = [](std::size_t byte, int bit) {
    Secret key = vault_key(5);
    key.expose()[byte] ^= static_cast<std::uint8_t>(1u << bit);
    return key;
  };
  const auto prefix = [](std::size_t size) {
    // The temporary key lives until the end of this full expression, so the span points at live
    // bytes while copy_of runs.
    return Secret::copy_of(vault_key(5).expose().first(size));
  };
  struct Case {
    const char* label;
    Secret key;
    bool matches;
  };
  // The flips touch the first, a middle and the last byte, so a comparison that skips either end
  // fails. The 31-byte prefix agrees in every byte it has and must be refused for its length
  // alone.
  Case cases[] = {
      {"the same key", vault_key(5), true},
      {"first bit flipped", flipped(0, 0), false},
      {"last bit flipped", flipped(31, 7), false},
      {"a middle bit flipped", flipped(16, 3), false},
      {"another key", vault_key(6), false},
      {"its first 31 bytes", prefix(31), false},
      {"empty", Secret(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(vault->key_matches(c.key), c.matches);
  }
}

TEST_F(VaultOpenTest, AVaultMovesWithItsConnection) {
  auto created = Vault::create(vault_path(), vault_key(1));
  ASSERT_TRUE(created.has_value()) << ::testing::PrintToString(created.error());
  std::optional<Vault> slot;
  // `created` stays in scope as a moved-from vault until the test ends, so the connection has to
  // belong to `slot` alone for the reset below to close it.
  slot.emplace(std::move(*created));
  EXPECT_TRUE(slot->key_matches(vault_key(1)));
  EXPECT_EQ(integer_of(*slot, "PRAGMA user_version"), kSchemaVersion);
  slot.reset();
  // The closed connection checkpointed and removed its side files.
  EXPECT_EQ(folder_entries(dir_.path()), std::set<std::string>{"vault.db"});
}

}  // namespace
}  // namespace mirvak
