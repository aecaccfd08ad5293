#include "commands/backup_commands.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_table.h"
#include "commands/dispatch.h"
#include "commands/vault_commands.h"
#include "platform/credential_store.h"
#include "platform/file_replace.h"
#include "support/dispatch_call.h"
#include "support/fake_shell.h"
#include "support/faulty_credential_store.h"
#include "support/file_text.h"
#include "support/recording_responder.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"
#include "vault/backup.h"
#include "vault/codec/vault_codec.h"
#include "vault/key/key_record.h"
#include "vault/key/keychain_key.h"
#include "vault/key/recovery_key.h"
#include "vault/unopened_copy.h"
#include "vault/vault.h"

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using testing::RecordingResponder;

constexpr std::string_view kMarker = "MIRVAK-YEDEK-GIZLI";
const std::string kOverVault = "yedek kasanın kendisinin üzerine yazılamaz";
const std::string kLocked = "Kasa kilitli. Önce kasayı açın.";
const std::string kAlreadyExists = "Bu cihazda zaten bir kasa var.";

std::string rejection(const std::string& message) { return Json(message).dump(); }

std::string file_bytes(const fs::path& path) { return testing::read_file_text(path); }
using testing::write_file;

// The entries of a folder, each with its size and a digest of its bytes.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) {
      files[name] = "<not a file>";
      continue;
    }
    const std::string bytes = file_bytes(entry.path());
    files[name] = std::to_string(bytes.size()) + " bytes, digest " +
                  std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : folder_files(folder)) names.push_back(name);
  return names;
}

// Bytes that are neither a plain SQLite header nor text.
std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
  return bytes;
}

Secret key_with(std::uint8_t seed) {
  Secret key(kVaultKeyBytes);
  for (std::size_t i = 0; i < key.size(); ++i)
    key.expose()[i] = static_cast<std::uint8_t>(seed + i);
  return key;
}

void run_sql(Vault& vault, std::string_view sql) {
  auto ran = vault.connection().execute(sql);
  ASSERT_TRUE(ran.has_value()) << app_error_message(ran.error()) << " in " << sql;
}

std::vector<std::string> texts_of(Vault& vault, const std::string& sql) {
  std::vector<std::string> texts;
  auto statement = vault.connection().prepare(sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  if (!statement) return texts;
  for (;;) {
    auto row = statement->step();
    EXPECT_TRUE(row.has_value()) << sql << ": " << app_error_message(row.error());
    if (!row || !*row) return texts;
    auto text = statement->column_optional_text(0);
    texts.push_back(text && *text ? **text : "<null>");
  }
}

// Every schema object and every row of every table (sqlite_sequence included), as text.
std::vector<std::string> everything(Vault& vault) {
  std::vector<std::string> out =
      texts_of(vault,
               "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_schema "
               "ORDER BY name");
  for (const std::string& table :
       texts_of(vault, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
    std::string row_text;
    for (const std::string& column :
         texts_of(vault, "SELECT name FROM pragma_table_info('" + table + "')")) {
      row_text += (row_text.empty() ? "" : " || '|' || ") + ("quote(\"" + column + "\")");
    }
    for (std::string& row :
         texts_of(vault, "SELECT " + row_text + " FROM \"" + table + "\" ORDER BY rowid")) {
      out.push_back(table + ": " + row);
    }
  }
  return out;
}

// The one integer answered by `sql`; -999 (and a test failure) when there is none.
std::int64_t integer_of(Vault& vault, const std::string& sql) {
  auto statement = vault.connection().prepare(sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  if (!statement) return -999;
  auto row = statement->step_to_row();
  EXPECT_TRUE(row.has_value()) << sql;
  if (!row) return -999;
  auto value = statement->column_int64(0);
  EXPECT_TRUE(value.has_value()) << sql;
  return value ? *value : -999;
}

// A vault of every table, with a deleted placeholder so its counter runs ahead of the ids, and
// a file whose bytes span many pages.
void fill(Vault& vault) {
  run_sql(vault, R"sql(
INSERT INTO conversations (id, title, locality, created_at, updated_at) VALUES
  ('c1', 'Kira davası', 'local', '2025-03-07T10:00:00+00:00', '2025-03-07T10:00:00+00:00'),
  ('c2', 'İşçi alacağı', 'cloud', '2025-03-07T11:00:00+00:00', '2025-03-07T11:30:00+00:00');
INSERT INTO messages (id, conversation_id, role, content, created_at, sent_content) VALUES
  ('m1', 'c1', 'user', 'MIRVAK-YEDEK-GIZLI Ayşe Yılmaz', '2025-03-07T10:01:00+00:00', '[KİŞİ_1]'),
  ('m2', 'c1', 'assistant', 'Yanıt', '2025-03-07T10:02:00+00:00', NULL);
INSERT INTO mask_entries (conversation_id, token, real_value, real_key, kind, created_at) VALUES
  ('c1', '[KİŞİ_1]', 'Ayşe Yılmaz', 'ayşe yılmaz', 'kisi', '2025-03-07T10:01:00+00:00'),
  ('c1', '[KİŞİ_2]', 'Ali Veli', 'ali veli', 'kisi', '2025-03-07T10:01:00+00:00'),
  ('c2', '[TCKN_1]', '10000000146', '10000000146', 'tckn', '2025-03-07T11:01:00+00:00');
DELETE FROM mask_entries WHERE token = '[TCKN_1]';
INSERT INTO dictionary (value, value_key, kind, created_at) VALUES
  ('Mirvak Hukuk', 'mirvak hukuk', 'kurum', '2025-03-07T09:00:00+00:00');
INSERT INTO settings (key, value) VALUES ('autoLockMinutes', '15');
INSERT INTO documents (id, conversation_id, message_id, title, content, masked, created_at,
                       updated_at) VALUES
  ('d1', 'c1', 'm2', 'Dilekçe', 'Sayın Mahkeme', NULL, '2025-03-07T10:03:00+00:00',
   '2025-03-07T10:03:00+00:00');
INSERT INTO vault_files (id, conversation_id, name, kind, status, extracted_chars, size_bytes,
                         created_at, content, text, method, error) VALUES
  ('f1', 'c1', 'tutanak.pdf', 'pdf', 'ready', 5, 200000, '2025-03-07T10:04:00+00:00',
   randomblob(200000), 'metin', 'text', NULL);
)sql");
}

// The user id of "another user" in these tests; making files of it needs root.
constexpr uid_t kOtherUser = 65534;

// A folder that every local user may write in (mode 1777), as /tmp or a shared folder.
fs::path make_shared_folder(const fs::path& path) {
  fs::create_directories(path);
  fs::permissions(path, fs::perms(01777));
  return path;
}

// Gives the entry at `path` itself (a link is not followed) to another user; false without root.
bool give_to_other_user(const fs::path& path) {
  return ::geteuid() == 0 && ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

// Another local user watching a shared folder: the moment the first hidden file appears there,
// it puts links to `victim` at the names of SQLite's side files of it. Records every name
// created meanwhile, its own links included, once for each time it was created.
class LinkPlanter {
 public:
  LinkPlanter(fs::path folder, fs::path victim)
      : folder_(std::move(folder)), victim_(std::move(victim)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, folder_.c_str(), IN_CREATE) >= 0;
    if (watching_) thread_ = std::thread([this] { run(); });
  }
  ~LinkPlanter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool watching() const { return watching_; }
  std::vector<std::string> created() {
    std::lock_guard<std::mutex> hold(mutex_);
    return created_;
  }
  std::vector<std::string> planted() {
    std::lock_guard<std::mutex> hold(mutex_);
    return planted_;
  }

 private:
  void run() {
    alignas(inotify_event) char buffer[8192];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 5) <= 0) continue;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0) continue;
        const std::string name = event->name;
        std::lock_guard<std::mutex> hold(mutex_);
        created_.push_back(name);
        if (name.front() != '.' || !planted_.empty()) continue;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
          const fs::path link = folder_ / (name + suffix);
          planted_.push_back(link.filename().string());
          std::error_code ignored;
          fs::create_symlink(victim_, link, ignored);
          give_to_other_user(link);
        }
      }
    }
  }

  fs::path folder_;
  fs::path victim_;
  int fd_ = -1;
  bool watching_ = false;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> created_;
  std::vector<std::string> planted_;
  std::thread thread_;
};

// Two installations of the application on one machine: `source` has the vault that is backed
// up, `fresh` has none and receives the restore. Backups go to a folder of the user's.
class BackupCommandsTest : public ::testing::Test {
 protected:
  BackupCommandsTest()
      : source_(temp_.path() / "kaynak", system_clock(), platform_credential_store()),
        fresh_(temp_.path() / "yeni", system_clock(), platform_credential_store()),
        source_dispatcher_(table_, shell_.handle()),
        fresh_dispatcher_(table_, shell_.handle()) {
    register_backup_commands(table_);
    for (AppState* state : {&source_, &fresh_}) {
      fs::create_directories(state->data_dir);
      state->clock = &clock_;
      state->credentials = &store_;
    }
    source_dispatcher_.set_state(&source_);
    fresh_dispatcher_.set_state(&fresh_);
    fs::create_directories(user_dir());
  }

  void SetUp() override {
    auto created = new_recovery_key();
    ASSERT_TRUE(created.has_value());
    phrase_ = std::move(created->phrase);
    auto vault = Vault::create(source_vault_path(), created->key);
    ASSERT_TRUE(vault.has_value()) << app_error_message(vault.error());
    fill(*vault);
    install(source_, std::move(*vault));
  }

  fs::path source_vault_path() const { return source_.data_dir / "vault.db"; }
  fs::path fresh_vault_path() const { return fresh_.data_dir / "vault.db"; }
  fs::path user_dir() const { return temp_.path() / "belgelerim"; }

  static void install(AppState& state, Vault vault) {
    vault_test::install_vault(state, std::move(vault));
  }
  static void lock(AppState& state) { vault_test::close_vault(state); }
  static bool is_open(AppState& state) {
    auto guard = state.current_vault.lock();
    return guard.has_value() && (**guard).has_value();
  }
  // Runs `check` on the open vault of `state`.
  static void on_vault(AppState& state, const std::function<void(Vault&)>& check) {
    auto guard = state.current_vault.lock();
    ASSERT_TRUE(guard.has_value());
    ASSERT_TRUE((**guard).has_value()) << "the vault is not open";
    check(***guard);
  }

  RecordingResponder::Answer call(Dispatcher& dispatcher, const std::string& name) {
    return testing::dispatch_and_wait(dispatcher, name, Json::object());
  }

  // The answer of a backup to `target` ("ok: <json>" or "rejected: <json>").
  std::string backup_to(std::optional<fs::path> target) {
    shell_.dialogs.save_answers.push_back(std::move(target));
    auto answer = call(source_dispatcher_, "vault_backup");
    return (answer.resolved ? "ok: " : "rejected: ") + answer.json;
  }
  std::string restore_from(std::vector<fs::path> chosen) {
    shell_.dialogs.open_answers.push_back(std::move(chosen));
    auto answer = call(fresh_dispatcher_, "vault_restore");
    return (answer.resolved ? "ok: " : "rejected: ") + answer.json;
  }
  // The answer of the command `name` on the restoring side, as above.
  std::string run(const std::string& name, Json arguments = Json::object()) {
    auto answer = testing::dispatch_and_wait(fresh_dispatcher_, name, std::move(arguments));
    return (answer.resolved ? "ok: " : "rejected: ") + answer.json;
  }
  // Whether the restoring side's status offers its vault as a copy no unlock has opened.
  bool unopened() {
    auto answer = call(fresh_dispatcher_, "vault_status");
    EXPECT_TRUE(answer.resolved);
    return Json::parse(answer.json).at("unopenedCopy").get<bool>();
  }

  Result<Secret> phrase_key() { return key_from_recovery_phrase(phrase_); }

  testing::TempDir temp_;
  testing::FakeShell shell_;
  testing::TestClock clock_;
  testing::FaultyCredentialStore store_{platform_credential_store()};
  CommandTable table_;
  AppState source_;
  AppState fresh_;
  Dispatcher source_dispatcher_;
  Dispatcher fresh_dispatcher_;
  Secret phrase_;
};

TEST_F(BackupCommandsTest, BackupThenRestoreGivesTheSameVaultThatOnlyItsPhraseOpens) {
  std::vector<std::string> expected;
  on_vault(source_, [&](Vault& vault) { expected = everything(vault); });
  ASSERT_GT(expected.size(), 20u);

  const fs::path backup = user_dir() / "Mirvak-Kasa-2025-03-07.mirvakkasa";
  write_file(backup, "yesterday's backup, to be replaced");
  EXPECT_EQ(backup_to(backup), "ok: " + Json(backup.string()).dump());

  const auto shown = shell_.dialogs.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Kasa yedeğini kaydet");
  EXPECT_EQ(shown[0].filter.name, "Mirvak kasa yedeği");
  EXPECT_EQ(shown[0].filter.extensions, std::vector<std::string>{"mirvakkasa"});
  const std::string backup_bytes = file_bytes(backup);
  EXPECT_GT(backup_bytes.size(), 200'000u);
  EXPECT_EQ(backup_bytes.find(kMarker), std::string::npos) << "the backup is encrypted";
  EXPECT_NE(backup_bytes.rfind("SQLite format 3", 0), 0u);
  EXPECT_EQ(folder_names(user_dir()), std::vector<std::string>{backup.filename().string()})
      << "no temporary or journal file is left beside the backup";

  // The vault stays open and writable, with nothing attached.
  on_vault(source_, [&](Vault& vault) {
    EXPECT_EQ(integer_of(vault, "SELECT count(*) FROM pragma_database_list WHERE name='yedek'"), 0);
    run_sql(vault, "INSERT INTO settings (key, value) VALUES ('after', 'backup')");
  });

  // A machine whose earlier vault left its key record and credential entry behind.
  auto stale_key = key_with(90);
  ASSERT_TRUE(
      store_key_in_keychain(store_, fresh_.data_dir / kKeyRecordFileName, stale_key).has_value());
  EXPECT_EQ(restore_from({backup}), "ok: true");
  EXPECT_EQ(shell_.dialogs.shown().back().title, "Geri yüklenecek kasa yedeğini seçin");
  EXPECT_EQ(shell_.dialogs.shown().back().filter.extensions,
            std::vector<std::string>{"mirvakkasa"});
  EXPECT_FALSE(shell_.dialogs.shown().back().allow_multiple);

  EXPECT_EQ(file_bytes(fresh_vault_path()), backup_bytes) << "a byte-for-byte copy";
  EXPECT_EQ(folder_names(fresh_.data_dir), (std::vector<std::string>{"vault.db", "vault.unopened"}))
      << "no key record and no temporary file; the mark of a copy not yet opened";
  auto entry = read_key_from_keychain(store_);
  ASSERT_FALSE(entry.has_value()) << "the stale credential entry is gone";
  EXPECT_EQ(entry.error().kind(), AppError::Kind::Keychain);
  EXPECT_FALSE(is_open(fresh_)) << "the restored vault stays locked";

  auto wrong = Vault::open_existing(fresh_vault_path(), key_with(1));
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().kind(), AppError::Kind::WrongKey);

  auto key = phrase_key();
  ASSERT_TRUE(key.has_value());
  auto restored = Vault::open_existing(fresh_vault_path(), *key);
  ASSERT_TRUE(restored.has_value()) << app_error_message(restored.error());
  EXPECT_EQ(integer_of(*restored, "PRAGMA user_version"), 4);
  EXPECT_EQ(texts_of(*restored, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(everything(*restored), expected);
  EXPECT_EQ(texts_of(*restored, "SELECT name || '=' || seq FROM sqlite_sequence ORDER BY name"),
            (std::vector<std::string>{"dictionary=1", "mask_entries=3"}));
}

TEST_F(BackupCommandsTest, RefusesEveryTargetThatReachesTheVaultsFolder) {
  const fs::path data = source_.data_dir;
  write_file(data / kKeyRecordFileName, "{\n  \"mode\": \"keychain\"\n}");
  ASSERT_TRUE(fs::exists(data / "vault.db-wal")) << "the open vault has its write-ahead log";
  fs::create_directories(user_dir() / "alt");
  fs::create_symlink(data / "vault.db", user_dir() / "link-to-vault.mirvakkasa");
  fs::create_symlink(data, user_dir() / "link-to-folder");
  fs::create_hard_link(data / kKeyRecordFileName, user_dir() / "hard-link.mirvakkasa");

  struct Case {
    const char* label;
    fs::path target;
  };
  const Case cases[] = {
      {"the vault file", data / "vault.db"},
      {"the key record", data / kKeyRecordFileName},
      {"the live write-ahead log", data / "vault.db-wal"},
      {"the shared-memory file", data / "vault.db-shm"},
      {"a new file in the data folder", data / "yedek.mirvakkasa"},
      {"the data folder itself", data},
      {"a symbolic link to the vault file", user_dir() / "link-to-vault.mirvakkasa"},
      {"a file reached through a linked folder", user_dir() / "link-to-folder" / "vault.db-wal"},
      {"a path with .. into the folder", user_dir() / "alt" / ".." / ".." / "kaynak" / "vault.db"},
      {"a path with . and .. to the key record",
       user_dir() / "." / "alt" / ".." / ".." / "kaynak" / "." / "vault.key.json"},
      {"a hard link to the key record", user_dir() / "hard-link.mirvakkasa"},
  };
  auto files_before = folder_files(data);
  files_before.erase("vault.db-shm");  // readers may mark it
  const auto user_files_before = folder_names(user_dir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(backup_to(c.target), "rejected: " + rejection(kOverVault));
    auto files_after = folder_files(data);
    files_after.erase("vault.db-shm");
    EXPECT_EQ(files_after, files_before);
    EXPECT_EQ(folder_names(user_dir()), user_files_before);
    on_vault(source_, [](Vault& vault) {
      EXPECT_EQ(integer_of(vault, "SELECT count(*) FROM messages"), 2);
      EXPECT_EQ(integer_of(vault, "SELECT count(*) FROM pragma_database_list WHERE name='yedek'"),
                0);
    });
  }
}

TEST_F(BackupCommandsTest, TargetNameThatIsNotTextIsRefusedBeforeAnythingIsWritten) {
  EXPECT_EQ(backup_to(user_dir() / "yedek-\xff.mirvakkasa"),
            "rejected: " + rejection("Dosya hatası: yedek yolu geçersiz karakter içeriyor"));
  EXPECT_TRUE(fs::is_empty(user_dir()));
}

TEST_F(BackupCommandsTest, FailedCopyKeepsYesterdaysBackupAndLeavesNoPartialFile) {
  const fs::path backup = user_dir() / "Mirvak-Kasa.mirvakkasa";
  ASSERT_EQ(backup_to(backup), "ok: " + Json(backup.string()).dump());
  const std::string yesterday = file_bytes(backup);

  // Reopen the vault with one page of the stored file's bytes damaged on disk: it opens, but
  // its copy fails half-way when it reaches that page.
  lock(source_);
  ASSERT_FALSE(fs::exists(source_.data_dir / "vault.db-wal"));
  {
    std::fstream file(source_vault_path(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(-3 * 4096 + 1000, std::ios::end);
    file.put('\x5a').put('\xa5');
  }
  auto key = phrase_key();
  ASSERT_TRUE(key.has_value());
  auto reopened = Vault::open_existing(source_vault_path(), *key);
  ASSERT_TRUE(reopened.has_value()) << app_error_message(reopened.error());
  install(source_, std::move(*reopened));

  EXPECT_EQ(backup_to(backup),
            "rejected: " + rejection("Veritabanı hatası: database disk image is malformed"));
  EXPECT_EQ(file_bytes(backup), yesterday);
  EXPECT_EQ(folder_names(user_dir()), std::vector<std::string>{backup.filename().string()});
  on_vault(source_, [](Vault& vault) {
    EXPECT_EQ(integer_of(vault, "SELECT count(*) FROM pragma_database_list WHERE name='yedek'"), 0)
        << "detached after the failure";
    EXPECT_EQ(integer_of(vault, "SELECT count(*) FROM conversations"), 2);
  });

  // Yesterday's backup still restores whole.
  EXPECT_EQ(restore_from({backup}), "ok: true");
  auto restored = Vault::open_existing(fresh_vault_path(), *key);
  ASSERT_TRUE(restored.has_value()) << app_error_message(restored.error());
  EXPECT_EQ(texts_of(*restored, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(BackupCommandsTest, ALaterBackupRemovesWhatAKilledOneLeftAndNothingElse) {
  // A backup killed during its copy leaves its temporary file and SQLite's journal of it.
  const fs::path killed_target = user_dir() / "Mirvak-Kasa-2025-03-06.mirvakkasa";
  fs::path leftover;
  std::string other_keys;
  on_vault(source_, [&](Vault& vault) {
    auto path = backup_temporary_path(vault.key(), killed_target, 0x1234abcdu);
    ASSERT_TRUE(path.has_value());
    leftover = *path;
    auto foreign = backup_temporary_path(key_with(9), killed_target, 0x1234abcdu);
    ASSERT_TRUE(foreign.has_value());
    other_keys = foreign->filename().string();
  });
  const std::string name = leftover.filename().string();
  ASSERT_EQ(name.substr(0, name.size() - 16), ".Mirvak-Kasa-2025-03-06.mirvakkasa.1234abcd.");
  write_file(leftover, noise(3 * 4096));
  write_file(fs::path(leftover.string() + "-journal"), noise(512));

  // Files of other people and programs with names like it, which must all stay.
  std::string wrong_tag = name;
  wrong_tag.back() = wrong_tag.back() == '0' ? '1' : '0';
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::string> foreign_files = {
      "Mirvak-Kasa-2025-03-06.mirvakkasa",
      ".Mirvak-Kasa-2025-03-06.mirvakkasa.aB3xYz",
      other_keys,
      other_keys + "-journal",
      wrong_tag,
      upper,
      name + ".bak",
      name + "-journalx",
      "x" + name,
  };
  for (const std::string& foreign : foreign_files) write_file(user_dir() / foreign, "başkasının");
  // A link and a folder under the leftover's own kind of name are not files a backup wrote.
  const fs::path linked = temp_.path() / "bağlantının-hedefi.txt";
  write_file(linked, "dokunulmaz");
  std::string link_name;
  std::string folder_name;
  on_vault(source_, [&](Vault& vault) {
    link_name = backup_temporary_path(vault.key(), killed_target, 1)->filename().string();
    folder_name = backup_temporary_path(vault.key(), killed_target, 2)->filename().string();
  });
  fs::create_symlink(linked, user_dir() / link_name);
  fs::create_directory(user_dir() / folder_name);

  const fs::path today = user_dir() / "Mirvak-Kasa.mirvakkasa";
  ASSERT_EQ(backup_to(today), "ok: " + Json(today.string()).dump());

  std::vector<std::string> expected = foreign_files;
  expected.push_back(today.filename().string());
  expected.push_back(link_name);
  expected.push_back(folder_name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_names(user_dir()), expected);
  for (const std::string& foreign : foreign_files) {
    EXPECT_EQ(file_bytes(user_dir() / foreign), "başkasının") << foreign;
  }
  EXPECT_EQ(file_bytes(linked), "dokunulmaz");
  EXPECT_TRUE(fs::is_symlink(user_dir() / link_name));

  // Another backup over it leaves nothing of its own beside it either.
  EXPECT_EQ(backup_to(today), "ok: " + Json(today.string()).dump());
  EXPECT_EQ(folder_names(user_dir()), expected);
}

// In a shared folder another local user may put a link at the name the user picks: the backup
// replaces the link itself and never writes where it leads.
TEST_F(BackupCommandsTest, ABackupReplacesALinkAtItsNameAndNeverWritesWhereItLeads) {
  const fs::path shared = make_shared_folder(temp_.path() / "ortak");
  const fs::path own_file = user_dir() / "dilekçe.udf";
  write_file(own_file, "müvekkilin dilekçesi");
  fs::create_directories(user_dir() / "klasör");
  struct Case {
    const char* label;
    fs::path leads_to;
    bool others;  // the link belongs to another user
  };
  const Case cases[] = {
      {"a link to the user's file", own_file, false},
      {"another user's link to the user's file", own_file, true},
      {"a link that leads nowhere yet", user_dir() / "yeni-dosya.txt", false},
      {"a link to a folder", user_dir() / "klasör", false},
  };
  bool skipped = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path target = shared / "Mirvak-Kasa.mirvakkasa";
    fs::remove(target);
    fs::create_symlink(c.leads_to, target);
    if (c.others && !give_to_other_user(target)) {
      skipped = true;
      continue;
    }
    EXPECT_EQ(backup_to(target), "ok: " + Json(target.string()).dump());
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_GT(fs::file_size(target), 200'000u);
    EXPECT_EQ(folder_names(shared), std::vector<std::string>{target.filename().string()});
    EXPECT_EQ(file_bytes(own_file), "müvekkilin dilekçesi");
    EXPECT_FALSE(fs::exists(user_dir() / "yeni-dosya.txt"));
    EXPECT_TRUE(fs::is_empty(user_dir() / "klasör"));
  }
  // The replaced entry is a whole backup.
  EXPECT_EQ(restore_from({shared / "Mirvak-Kasa.mirvakkasa"}), "ok: true");
  auto key = phrase_key();
  ASSERT_TRUE(key.has_value());
  auto restored = Vault::open_existing(fresh_vault_path(), *key);
  ASSERT_TRUE(restored.has_value()) << app_error_message(restored.error());
  EXPECT_EQ(integer_of(*restored, "SELECT count(*) FROM messages"), 2);
  if (skipped) GTEST_SKIP() << "the case of another user's link needs root";
}

// Another user who sees the backup's temporary file appear puts links at the names of its side
// files. The backup makes no side file and never writes where the links lead; when the links
// come before SQLite's first look at the new file, SQLite refuses them and the user is told in
// Turkish, the earlier backup kept.
TEST_F(BackupCommandsTest, ABackupMakesNoSideFileWhereAnotherUserCanPutALink) {
  const fs::path shared = make_shared_folder(temp_.path() / "ortak");
  const fs::path victim = user_dir() / "dilekçe.udf";
  write_file(victim, "müvekkilin dilekçesi");
  const fs::path target = shared / "Mirvak-Kasa.mirvakkasa";
  write_file(target, "dünkü yedek");
  const std::string refused =
      "rejected: \"Yedek kaydedilemedi: seçilen klasörde yedek dosyası açılamadı. Yedeği kendi "
      "klasörlerinizden birine (örneğin Belgeler) kaydederek yeniden deneyin. Ayrıntı: ";
  std::string answer;
  std::vector<std::string> created;
  std::vector<std::string> planted;
  {
    LinkPlanter planter(shared, victim);
    if (!planter.watching()) GTEST_SKIP() << "no inotify here";
    answer = backup_to(target);
    created = planter.created();
    planted = planter.planted();
  }
  const bool written = answer == "ok: " + Json(target.string()).dump();
  EXPECT_TRUE(written || answer.starts_with(refused)) << answer;
  // The temporary file and the three links, each made once: nothing made a side file.
  ASSERT_EQ(created.size(), 4u) << ::testing::PrintToString(created);
  EXPECT_EQ(created[0].rfind(".Mirvak-Kasa.mirvakkasa.", 0), 0u) << created[0];
  std::vector<std::string> links(created.begin() + 1, created.end());
  std::sort(links.begin(), links.end());
  std::sort(planted.begin(), planted.end());
  EXPECT_EQ(links, planted);
  EXPECT_EQ(planted, (std::vector<std::string>{created[0] + "-journal", created[0] + "-shm",
                                               created[0] + "-wal"}));
  EXPECT_EQ(file_bytes(victim), "müvekkilin dilekçesi");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_FALSE(fs::exists(shared / created[0])) << "no partial copy is left";
  if (written) {
    EXPECT_GT(fs::file_size(target), 200'000u);
  } else {
    EXPECT_EQ(file_bytes(target), "dünkü yedek");
  }
}

TEST_F(BackupCommandsTest, ABackupFileSQLiteCannotOpenIsExplainedInTurkishAndKeepsTheEarlierFile) {
  // Longer than the 512 bytes SQLite takes for a path, while the system takes it.
  fs::path deep = user_dir();
  for (int i = 0; i < 3; ++i) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  const fs::path target = deep / "Mirvak-Kasa.mirvakkasa";
  write_file(target, "dünkü yedek");

  // What happened and what to do, then SQLite's own text.
  const std::string answer = backup_to(target);
  const std::string said =
      "rejected: \"Yedek kaydedilemedi: seçilen klasörde yedek dosyası açılamadı. Yedeği kendi "
      "klasörlerinizden birine (örneğin Belgeler) kaydederek yeniden deneyin. Ayrıntı: unable to "
      "open database";
  EXPECT_EQ(answer.substr(0, said.size()), said) << answer;
  EXPECT_EQ(file_bytes(target), "dünkü yedek");
  EXPECT_EQ(folder_names(deep), std::vector<std::string>{target.filename().string()});
}

// Every target name gives a temporary name that a later backup takes for a leftover, with its
// side files: names cut to nothing, cut inside a letter, and names that look like side files.
TEST_F(BackupCommandsTest, TheLeftoversOfEveryTargetNameAreRecognised) {
  std::string cut_inside_a_letter = "a";
  while (cut_inside_a_letter.size() < 201) cut_inside_a_letter += "ş";
  const std::vector<std::string> names = {
      "",                        // a target with no name
      std::string(210, '\x80'),  // the cut leaves nothing
      "\xff\xfe",                // not text
      "a",
      std::string(200, 'a'),
      std::string(201, 'a'),
      cut_inside_a_letter,
      "yedek-journal",
      "yedek.mirvakkasa-wal",
      "a.b.c",
      ".gizli",
      "boşluklu ad.mirvakkasa",
  };
  on_vault(source_, [&](Vault& vault) {
    std::uint32_t nonce = 0;
    for (const std::string& name : names) {
      auto leftover = backup_temporary_path(vault.key(), user_dir() / name, nonce++);
      ASSERT_TRUE(leftover.has_value());
      EXPECT_EQ(leftover->parent_path(), user_dir());
      EXPECT_LE(leftover->filename().native().size() + 8, 255u);
      write_file(*leftover, noise(4096));
      write_file(fs::path(leftover->native() + "-journal"), noise(512));
    }
  });
  ASSERT_EQ(folder_names(user_dir()).size(), 2 * names.size());

  const fs::path today = user_dir() / "Mirvak-Kasa.mirvakkasa";
  ASSERT_EQ(backup_to(today), "ok: " + Json(today.string()).dump());
  EXPECT_EQ(folder_names(user_dir()), std::vector<std::string>{today.filename().string()});
}

TEST_F(BackupCommandsTest, RestoreChecksTheChosenFile) {
  // As at the application's start, before anything else uses SQLite.
  ASSERT_TRUE(register_vault_codec().has_value());
  // An unencrypted SQLite database, written by SQLite itself.
  const fs::path plain = user_dir() / "plain.mirvakkasa";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(plain.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (randomblob(3000));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_EQ(file_bytes(plain).substr(0, 16), std::string("SQLite format 3\0", 16));
  ASSERT_GE(fs::file_size(plain), 1024u);

  struct Case {
    const char* label;
    std::string name;
    std::optional<std::string> bytes;  // none: no such file
    std::string answer;
  };
  const Case cases[] = {
      {"1023 bytes", "short.mirvakkasa", noise(1023),
       "rejected: " + rejection("dosya bir kasa yedeği değil")},
      {"an empty file", "empty.mirvakkasa", std::string(),
       "rejected: " + rejection("dosya bir kasa yedeği değil")},
      {"a plain SQLite database", "plain.mirvakkasa", std::nullopt,
       "rejected: " + rejection("dosya şifresiz bir veritabanı — Mirvak kasa yedeği değil")},
      {"a plain header on 1024 bytes", "header.mirvakkasa",
       std::string("SQLite format 3\0", 16) + noise(1008),
       "rejected: " + rejection("dosya şifresiz bir veritabanı — Mirvak kasa yedeği değil")},
      {"a missing file", "missing.mirvakkasa", std::nullopt,
       "rejected: " + rejection("Dosya hatası: No such file or directory (2)")},
      {"a folder", "folder.mirvakkasa", std::nullopt,
       "rejected: " + rejection("Dosya hatası: Is a directory (21)")},
  };
  fs::create_directories(user_dir() / "folder.mirvakkasa");
  for (int i = 0; i < 3; ++i)
    write_file(user_dir() / "folder.mirvakkasa" / std::to_string(i), noise(1024));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.bytes) write_file(user_dir() / c.name, *c.bytes);
    EXPECT_EQ(restore_from({user_dir() / c.name}), c.answer);
    EXPECT_TRUE(fs::is_empty(fresh_.data_dir)) << "nothing copied";
  }

  // A file of 1024 bytes or more that is no backup is copied in. Shorter than a page, opening
  // refuses it and leaves it as it is; a whole page of it fails on the key.
  auto key = phrase_key();
  ASSERT_TRUE(key.has_value());
  for (const std::size_t size : {1024, 4096}) {
    SCOPED_TRACE(size);
    fs::remove(fresh_vault_path());
    const std::string not_a_vault = noise(size);
    write_file(user_dir() / "other.mirvakkasa", not_a_vault);
    EXPECT_EQ(restore_from({user_dir() / "other.mirvakkasa"}), "ok: true");
    EXPECT_TRUE(file_bytes(fresh_vault_path()) == not_a_vault);
    auto opened = Vault::open_existing(fresh_vault_path(), *key);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind(),
              size < 4096 ? AppError::Kind::Database : AppError::Kind::WrongKey);
    EXPECT_TRUE(file_bytes(fresh_vault_path()) == not_a_vault) << "left as it was";
  }
}

TEST_F(BackupCommandsTest, RestoreRemovesStaleSideFilesBeforeTheCopy) {
  const fs::path backup = user_dir() / "yedek.mirvakkasa";
  std::vector<std::string> expected;
  on_vault(source_, [&](Vault& vault) { expected = everything(vault); });
  ASSERT_EQ(backup_to(backup), "ok: " + Json(backup.string()).dump());

  // Changes made after the backup live in the source's write-ahead log, under the same key: a
  // copy of that log beside the restored file would be replayed into it.
  on_vault(source_, [](Vault& vault) {
    run_sql(vault, "PRAGMA wal_checkpoint(TRUNCATE)");
    run_sql(vault,
            "UPDATE messages SET content = 'sonradan' ; DELETE FROM vault_files;"
            "INSERT INTO settings (key, value) VALUES ('sonra', '1')");
  });
  const std::string live_log = file_bytes(source_.data_dir / "vault.db-wal");
  ASSERT_GT(live_log.size(), 4096u);
  write_file(fresh_.data_dir / "vault.db-wal", live_log);
  write_file(fresh_.data_dir / "vault.db-shm", noise(32768));
  write_file(fresh_.data_dir / "vault.db-journal", noise(4096));

  EXPECT_EQ(restore_from({backup}), "ok: true");
  EXPECT_EQ(folder_names(fresh_.data_dir),
            (std::vector<std::string>{"vault.db", "vault.unopened"}));
  auto key = phrase_key();
  ASSERT_TRUE(key.has_value());
  auto restored = Vault::open_existing(fresh_vault_path(), *key);
  ASSERT_TRUE(restored.has_value()) << app_error_message(restored.error());
  EXPECT_EQ(texts_of(*restored, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(everything(*restored), expected);
}

// A restore killed part-way leaves its whole copy of the vault under a hidden temporary name;
// the next restore removes it, and only the user's own files of that name.
TEST_F(BackupCommandsTest, ARestoreRemovesTheCopiesKilledRestoresLeftAndNothingElse) {
  const fs::path backup = user_dir() / "yedek.mirvakkasa";
  ASSERT_EQ(backup_to(backup), "ok: " + Json(backup.string()).dump());
  const fs::path data = fresh_.data_dir;
  auto killed = create_file_beside(fresh_vault_path());
  ASSERT_TRUE(killed.has_value());
  write_file(*killed, file_bytes(backup).substr(0, 3 * 4096));
  write_file(data / ".vault.db.Ab12Cd", noise(8192));
  const fs::path victim = user_dir() / "dilekçe.udf";
  write_file(victim, "müvekkilin dilekçesi");
  fs::create_symlink(victim, data / ".vault.db.Link00");
  fs::create_directory(data / ".vault.db.Dir000");
  write_file(data / ".vault.key.json.Ab12Cd", "{}");
  std::vector<std::string> expected = {".vault.db.Dir000", ".vault.db.Link00",
                                       ".vault.key.json.Ab12Cd", "vault.db", "vault.unopened"};
  write_file(data / ".vault.db.Other0", "başka kullanıcının");
  const bool others = give_to_other_user(data / ".vault.db.Other0");
  if (others) expected.push_back(".vault.db.Other0");
  if (!others) fs::remove(data / ".vault.db.Other0");
  std::sort(expected.begin(), expected.end());

  EXPECT_EQ(restore_from({backup}), "ok: true");
  EXPECT_EQ(folder_names(data), expected);
  EXPECT_EQ(file_bytes(fresh_vault_path()), file_bytes(backup));
  EXPECT_EQ(file_bytes(victim), "müvekkilin dilekçesi");
  if (!others) GTEST_SKIP() << "the case of another user's file needs root";
}

TEST_F(BackupCommandsTest, AnswersBeforeTheDialogAndOnCancel) {
  // Cancelled or unusable answers of the save dialog write nothing.
  for (const std::optional<fs::path>& answer :
       {std::optional<fs::path>(), std::optional<fs::path>(fs::path()),
        std::optional<fs::path>(fs::path("göreli.mirvakkasa"))}) {
    SCOPED_TRACE(answer ? answer->string() : "cancelled");
    EXPECT_EQ(backup_to(answer), "ok: null");
    EXPECT_TRUE(fs::is_empty(user_dir()));
  }
  EXPECT_EQ(restore_from({}), "ok: false");
  EXPECT_TRUE(fs::is_empty(fresh_.data_dir));
  const std::size_t dialogs_so_far = shell_.dialogs.shown().size();
  EXPECT_EQ(dialogs_so_far, 4u);

  // A vault file already present: the restore answers before its dialog.
  const std::string present = noise(5000);
  write_file(fresh_vault_path(), present);
  EXPECT_EQ(restore_from({user_dir() / "x"}), "rejected: " + rejection(kAlreadyExists));
  EXPECT_EQ(file_bytes(fresh_vault_path()), present);
  shell_.dialogs.open_answers.clear();

  // A locked vault: the backup answers before its dialog.
  lock(source_);
  EXPECT_EQ(backup_to(user_dir() / "y.mirvakkasa"), "rejected: " + rejection(kLocked));
  shell_.dialogs.save_answers.clear();
  EXPECT_EQ(shell_.dialogs.shown().size(), dialogs_so_far) << "no dialog was shown";
  EXPECT_TRUE(fs::is_empty(user_dir()));
}

TEST_F(BackupCommandsTest, StateChangedWhileTheDialogIsOpenIsSeenAfterIt) {
  // The vault is locked while the save dialog is open.
  shell_.dialogs.while_shown = [this] { lock(source_); };
  EXPECT_EQ(backup_to(user_dir() / "yedek.mirvakkasa"), "rejected: " + rejection(kLocked));
  EXPECT_TRUE(fs::is_empty(user_dir()));

  // A vault is created while the open dialog is open: it is left as it is.
  const std::string created = noise(8192);
  shell_.dialogs.while_shown = [&] { write_file(fresh_vault_path(), created); };
  write_file(user_dir() / "yedek.mirvakkasa", noise(4096));
  EXPECT_EQ(restore_from({user_dir() / "yedek.mirvakkasa"}),
            "rejected: " + rejection(kAlreadyExists));
  EXPECT_EQ(folder_names(fresh_.data_dir), std::vector<std::string>{"vault.db"});
  EXPECT_EQ(file_bytes(fresh_vault_path()), created);
}

TEST_F(BackupCommandsTest, RestoreThatCannotForgetTheOldKeyRecordSaysSoAndKeepsTheCopy) {
  const fs::path backup = user_dir() / "yedek.mirvakkasa";
  ASSERT_EQ(backup_to(backup), "ok: " + Json(backup.string()).dump());
  // A key record that cannot be removed: a folder with something in it.
  fs::create_directories(fresh_.data_dir / kKeyRecordFileName / "iç");

  const std::string answer = restore_from({backup});
  EXPECT_EQ(answer.rfind("rejected: \"Dosya hatası: ", 0), 0u) << answer;
  EXPECT_EQ(file_bytes(fresh_vault_path()), file_bytes(backup));
}

// Regression: a restored copy that had been opened and used was removed by one click, with
// everything added since the restore. Only a copy no unlock has opened goes in one step.
TEST_F(BackupCommandsTest, ARestoredCopyGoesInOneStepOnlyUntilItIsOpened) {
  register_vault_commands(table_);
  const std::string refused =
      "rejected: " +
      Json(
          "Yalnızca hiç açılmamış, geri yüklenmiş bir kopya tek adımda kaldırılabilir. Bu "
          "kasayı silmek için açın ve Ayarlar › Gelişmiş bölümünde “KASAYI SİL” yazın.")
          .dump();
  const std::string other_phrase =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "about";
  const fs::path backup = user_dir() / "yedek.mirvakkasa";
  ASSERT_EQ(backup_to(backup), "ok: " + Json(backup.string()).dump());
  const std::string backup_bytes = file_bytes(backup);
  const fs::path mark = fresh_.data_dir / "vault.unopened";

  // A copy that no phrase has opened keeps its mark and goes in one step; the backup stays.
  ASSERT_EQ(restore_from({backup}), "ok: true");
  EXPECT_TRUE(unopened());
  EXPECT_EQ(run("vault_unlock_with_recovery_phrase", {{"phrase", other_phrase}}),
            "rejected: " + Json("Kasa açılamadı — anahtar veya parola hatalı.").dump());
  EXPECT_TRUE(unopened()) << "a failed opening leaves the mark";
  EXPECT_EQ(run("vault_discard_restored"), "ok: null");
  EXPECT_EQ(folder_names(fresh_.data_dir), std::vector<std::string>{});
  EXPECT_EQ(file_bytes(backup), backup_bytes);

  // Opened once, used and locked: no one-step removal any more, and nothing is removed.
  ASSERT_EQ(restore_from({backup}), "ok: true");
  ASSERT_EQ(
      run("vault_unlock_with_recovery_phrase", {{"phrase", std::string(phrase_.expose_text())}}),
      "ok: null");
  EXPECT_FALSE(fs::exists(mark)) << "removed by the first opening";
  EXPECT_EQ(run("vault_discard_restored"), refused) << "an open vault";
  on_vault(fresh_, [](Vault& vault) {
    run_sql(vault, "INSERT INTO settings (key, value) VALUES ('sonradan', 'eklendi')");
  });
  ASSERT_EQ(run("vault_lock"), "ok: null");
  EXPECT_FALSE(unopened());
  fs::remove(fresh_.data_dir / kKeyRecordFileName);  // as where the write-back failed
  EXPECT_FALSE(unopened());
  EXPECT_EQ(run("vault_discard_restored"), refused);
  EXPECT_TRUE(fs::exists(fresh_vault_path()));
  ASSERT_EQ(
      run("vault_unlock_with_recovery_phrase", {{"phrase", std::string(phrase_.expose_text())}}),
      "ok: null");
  on_vault(fresh_, [](Vault& vault) {
    EXPECT_EQ(texts_of(vault, "SELECT value FROM settings WHERE key = 'sonradan'"),
              std::vector<std::string>{"eklendi"});
  });
  ASSERT_EQ(run("vault_destroy", {{"confirmation", "KASAYI SİL"}}), "ok: null");

  // A copy restored without a mark, as by an earlier version, counts as opened.
  ASSERT_EQ(restore_from({backup}), "ok: true");
  fs::remove(mark);
  EXPECT_FALSE(unopened());
  EXPECT_EQ(run("vault_discard_restored"), refused);
  EXPECT_TRUE(fs::exists(fresh_vault_path()));
}

// Regression: anything named like the mark beside an opened vault made it count as never opened,
// so one click removed it; a folder of that name blocked every unlock.
TEST_F(BackupCommandsTest, OnlyTheRestoresOwnMarkMakesACopyUnopened) {
  register_vault_commands(table_);
  const Json phrase = {{"phrase", std::string(phrase_.expose_text())}};
  const fs::path backup = user_dir() / "yedek.mirvakkasa";
  ASSERT_EQ(backup_to(backup), "ok: " + Json(backup.string()).dump());
  const fs::path mark = fresh_.data_dir / "vault.unopened";
  ASSERT_EQ(restore_from({backup}), "ok: true");
  ASSERT_TRUE(unopened()) << "the restore's own mark";
  const std::string own_mark = file_bytes(mark);

  // Opened once and locked; the key record is gone, as where the key chain could not be reached.
  ASSERT_EQ(run("vault_unlock_with_recovery_phrase", phrase), "ok: null");
  ASSERT_EQ(run("vault_lock"), "ok: null");
  fs::remove(fresh_.data_dir / kKeyRecordFileName);
  ASSERT_FALSE(unopened());

  // The true mark of this vault file as it is now, kept elsewhere, and the mark of another file.
  const fs::path elsewhere = temp_.path() / "başka-yer";
  fs::create_directories(elsewhere);
  ASSERT_TRUE(mark_unopened_copy(fresh_vault_path()).has_value());
  fs::rename(mark, elsewhere / "vault.unopened");
  write_file(elsewhere / "vault.db", noise(8192));
  ASSERT_TRUE(mark_unopened_copy(elsewhere / "vault.db").has_value());
  fs::rename(elsewhere / "vault.unopened", elsewhere / "another.unopened");
  ASSERT_TRUE(mark_unopened_copy(fresh_vault_path()).has_value());
  fs::rename(mark, elsewhere / "vault.unopened");
  const std::string true_mark = file_bytes(elsewhere / "vault.unopened");
  ASSERT_NE(true_mark, own_mark) << "the opening changed the file";

  struct Case {
    const char* label;
    std::function<bool()> put;  // false when this machine cannot make the case
  };
  const Case cases[] = {
      {"the restore's mark, from before the opening",
       [&] {
         write_file(mark, own_mark);
         return true;
       }},
      {"an earlier version's mark text",
       [&] {
         write_file(mark, own_mark.substr(0, own_mark.find('\n') + 1));
         return true;
       }},
      {"the mark of another file",
       [&] {
         fs::copy_file(elsewhere / "another.unopened", mark);
         return true;
       }},
      {"a link to the true mark",
       [&] {
         fs::create_symlink(elsewhere / "vault.unopened", mark);
         return true;
       }},
      {"a link that leads nowhere",
       [&] {
         fs::create_symlink(elsewhere / "yok", mark);
         return true;
       }},
      {"another user's file with the true mark",
       [&] {
         write_file(mark, true_mark);
         return give_to_other_user(mark);
       }},
      {"a pipe", [&] { return ::mkfifo(mark.c_str(), 0600) == 0; }},
  };
  bool skipped = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(mark);
    if (!c.put()) {
      skipped = true;
      continue;
    }
    EXPECT_FALSE(unopened());
    EXPECT_FALSE(fs::exists(fs::symlink_status(mark))) << "a stray mark is removed";
    fs::remove(mark);
    if (!c.put()) continue;
    EXPECT_EQ(run("vault_discard_restored").rfind("rejected: ", 0), 0u);
    EXPECT_TRUE(fs::exists(fresh_vault_path()));
  }
  EXPECT_EQ(file_bytes(elsewhere / "vault.unopened"), true_mark);

  // The true mark counts; a folder of the name is no mark and does not stop an unlock.
  fs::remove(mark);
  write_file(mark, true_mark);
  EXPECT_TRUE(unopened());
  fs::remove(mark);
  fs::create_directories(mark / "iç");
  EXPECT_FALSE(unopened());
  EXPECT_EQ(run("vault_discard_restored").rfind("rejected: ", 0), 0u);
  EXPECT_EQ(run("vault_unlock_with_recovery_phrase", phrase), "ok: null");
  EXPECT_TRUE(is_open(fresh_));
  EXPECT_TRUE(fs::is_directory(mark / "iç"));
  if (skipped) GTEST_SKIP() << "the case of another user's file needs root";
}

// Sets the process's time zone for one test; no other thread reads it meanwhile.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : zone_(std::in_place, "TZ", zone) { ::tzset(); }
  ~ScopedTimeZone() {
    zone_.reset();
    ::tzset();
  }

 private:
  std::optional<testing::ScopedVariable> zone_;
};

TEST_F(BackupCommandsTest, SuggestsTheLocalDate) {
  struct Case {
    const char* zone;
    std::int64_t unix_seconds;
    const char* name;
  };
  const Case cases[] = {
      // 2025-03-06T22:30:00Z: already 7 March three hours east of Greenwich.
      {"UTC-3", 1741300200, "Mirvak-Kasa-2025-03-07.mirvakkasa"},
      {"UTC0", 1741300200, "Mirvak-Kasa-2025-03-06.mirvakkasa"},
      // 2025-03-07T02:00:00Z: still 6 March five hours west.
      {"UTC+5", 1741312800, "Mirvak-Kasa-2025-03-06.mirvakkasa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone zone(c.zone);
    clock_.set(UtcTime(std::chrono::seconds(c.unix_seconds)));
    EXPECT_EQ(backup_to(std::nullopt), "ok: null");
    EXPECT_EQ(shell_.dialogs.shown().back().suggested_name, c.name);
  }
}

TEST(BackupCommandTable, BothCommandsRunAsTasksInTheApplicationsTable) {
  const CommandTable table = build_command_table();
  for (const char* name : {"vault_backup", "vault_restore"}) {
    SCOPED_TRACE(name);
    const Command* command = table.find(name);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->runs, Runs::Task);
  }
}

}  // namespace
}  // namespace mirvak
