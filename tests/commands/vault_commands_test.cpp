/*
 * Drives the vault commands through the dispatcher as the page does, then checks the JSON answer,
 * the files in the data folder and the key in the credential store. App wires one instance: a
 * command's store calls pass through LatchedStore, which can hold a reader, then
 * FaultyCredentialStore, which can drop or fail calls, and end in the platform's store. The tests
 * themselves inspect the key through the faulty layer, past the latch. A typical test creates a
 * vault, locks it, arranges a fault or an outside change, runs a command and compares the whole
 * status. Faults armed on the store must be healed before the store is probed for what it really
 * holds.
 */
#include "commands/vault_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatch.h"
#include "commands/extraction_job.h"
#include "commands/page_json.h"
#include "commands/with_open_vault.h"
#include "support/dispatch_call.h"
#include "support/fake_shell.h"
#include "support/faulty_credential_store.h"
#include "support/recording_responder.h"
#include "support/secret_compare.h"
#include "support/temp_dir.h"
#include "support/vault_test_support.h"
#include "vault/key/bip39_english.h"
#include "vault/key/forget_stored_key.h"
#include "vault/key/keychain_key.h"
#include "vault/key/recovery_key.h"
#include "vault/stores/files_store.h"

namespace mirvak {
namespace {

using testing::FaultyCredentialStore;
using Call = FaultyCredentialStore::Call;

// The user reads these texts, so the tests compare them in full; a change of wording in the
// commands has to be made here as well.
constexpr const char* kVaultLocked = "Kasa kilitli. Önce kasayı açın.";
constexpr const char* kVaultMissing = "Kasa bulunamadı. Önce kasa kurulumunu tamamlayın.";
constexpr const char* kWrongKey = "Kasa açılamadı — anahtar veya parola hatalı.";
// Beyond checking the message, tests use this answer of vault_unlock as a probe: it shows that the
// store works and holds no key. A store that cannot be reached gives a different text, so the two
// cases cannot be confused.
constexpr const char* kNoEntry =
    "Anahtar zinciri hatası: Kasa anahtarı bu cihazın anahtar deposunda kayıtlı değil. Kasayı "
    "kurtarma ifadenizle açın. Ayrıntı: No matching entry found in secure storage";
// What a creation whose key the store would not keep says, before the store's text.
constexpr const char* kCreationWithoutStore =
    "Anahtar zinciri hatası: Kasa oluşturulamadı: kasa anahtarı bu cihazın anahtar deposuna "
    "kaydedilemedi. Anahtar deposu olmadan da kasa kurabilirsiniz: “Ek ana parola” seçeneğini "
    "açıp bir parola belirleyin; kasa o parolayla açılır. Ayrıntı: ";
// Follows kCreationWithoutStore when the store takes the key without complaint but the read-back
// finds nothing.
constexpr const char* kReadBackFailed =
    "anahtar yazıldı ama geri okunamadı; bu sistemde kalıcı anahtar deposu yok";
constexpr const char* kWrongConfirmation = "onay için “KASAYI SİL” yazın";
constexpr const char* kShortPassword = "parola en az 8 karakter olmalı";
// The exact bytes of a keychain-mode record: two blanks of indentation and no line break at the
// end. It is compared with the raw file, so a change of JSON formatting fails the tests too.
constexpr const char* kKeychainRecordText = "{\n  \"mode\": \"keychain\"\n}";

// Reads the raw bytes; binary mode keeps line ends as they are on disk. A file that cannot be
// opened gives the empty text, the same as an empty file, so callers for whom the difference
// matters ask is_present first.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks at the path itself without following a link, so a dangling link still counts as something
// left behind. The error_code overload keeps a missing path from throwing.
bool is_present(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// A credential store that can hold its callers inside get_secret until the test lets them go,
// so that a test can act while a command is in the middle of reading a key.
class LatchedStore final : public CredentialStore {
 public:
  // Keeps only a reference, so the inner store must outlive this one; App declares them in that
  // order.
  explicit LatchedStore(CredentialStore& inner) : inner_(inner) {}

  // The next get_secret calls wait inside the store until release().
  void hold() {
    // Call this before starting the thread that is to be held. A get_secret that has already
    // passed the latch is not stopped any more.
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  // Waits until a caller waits inside get_secret (a generous limit, so a fault fails the test
  // instead of hanging it).
  bool wait_for_caller() {
    // waiting_ can be seen above zero only while a caller is really held: get_secret counts up and
    // down under the same mutex and gives it up in between only by waiting. The result is false
    // when the limit runs out.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return waiting_ > 0; });
  }
  // The flag changes under the mutex, so a caller between its check and its wait cannot miss it.
  // The notification comes after the mutex is free, so the woken thread can take it at once.
  void release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    changed_.notify_all();
  }

  // Opening, writing and deleting pass straight through; only reading is held. That is enough to
  // stop a creation at its read-back, with the key already written.
  Result<CredentialEntry> open_entry(std::string_view service, std::string_view user) override {
    return inner_.open_entry(service, user);
  }
  Result<void> set_secret(const CredentialEntry& entry, const Secret& text) override {
    return inner_.set_secret(entry, text);
  }
  // Counts the caller first and notifies, which wakes wait_for_caller; then waits until holding_
  // is false. The inner block ends before the real read, so the mutex is not held while the inner
  // store works and other callers can come in.
  Result<std::optional<Secret>> get_secret(const CredentialEntry& entry) override {
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !holding_; });
      --waiting_;
    }
    return inner_.get_secret(entry);
  }
  Result<void> delete_entry(const CredentialEntry& entry) override {
    return inner_.delete_entry(entry);
  }

 private:
  CredentialStore& inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;  // guarded by mutex_
  int waiting_ = 0;       // guarded by mutex_
};

// One application as the page sees it: a data folder, the real credential store (entries of
// this instance only), the fake shell, the shared state and the dispatcher with the vault
// commands.
struct App {
  // The order of the members matters, because they are destroyed in reverse: the folder goes last,
  // after the state that uses it, and the stores and the table outlive the objects built on them.
  testing::TempDir temp;
  FaultyCredentialStore store{platform_credential_store()};
  LatchedStore latched{store};
  testing::FakeShell shell;
  // The platform store given here is only what the constructor needs; App() puts the latched store
  // in its place before a command runs.
  AppState state{temp.path() / "ai.mirvak.desktop", system_clock(), platform_credential_store()};
  CommandTable table;
  Dispatcher dispatcher{table, shell.handle()};

  // Sends the commands' store calls through the latch and the fault layer. Without the replaced
  // pointer, hold(), fail() and skip() would have no effect on the commands.
  App() {
    register_vault_commands(table);
    state.credentials = &latched;
    dispatcher.set_state(&state);
  }

  std::filesystem::path database() const { return state.data_dir / "vault.db"; }
  std::filesystem::path record() const { return state.data_dir / "vault.key.json"; }

  // Calls `name` through the dispatcher (on this thread, as the event loop does).
  testing::RecordingResponder::Answer call(const std::string& name, Json arguments = {}) {
    // Gives back the raw answer, resolved or rejected, for tests that decide themselves which one
    // is right.
    return testing::dispatch_and_wait(dispatcher, name, std::move(arguments));
  }

  // The answer of a call that must succeed.
  Json answer(const std::string& name, Json arguments = {}) {
    // The check here is what catches a rejection. A rejected call gives back Json(), the same null
    // that a successful lock or unlock answers, so a caller's comparison with Json() would not
    // notice it.
    auto got = call(name, std::move(arguments));
    EXPECT_TRUE(got.resolved) << name << " was rejected with " << got.json;
    return got.resolved ? Json::parse(got.json) : Json();
  }

  // The message of a call that must be rejected.
  std::string refusal(const std::string& name, Json arguments = {}) {
    // The placeholder for an unexpected success equals none of the expected messages, so the
    // caller's comparison fails too and names the place.
    auto got = call(name, std::move(arguments));
    EXPECT_FALSE(got.resolved) << name << " answered " << got.json;
    return got.resolved ? std::string("<resolved>") : Json::parse(got.json).get<std::string>();
  }

  Json status() { return answer("vault_status"); }

  // Creates a vault and answers its recovery phrase as one text.
  std::string create(Json password) {
    Json created = answer("vault_create", Json::object({{"password", std::move(password)}}));
    std::string phrase;
    for (const auto& word : created["recoveryPhrase"]) {
      if (!phrase.empty()) phrase += ' ';
      phrase += word.get<std::string>();
    }
    return phrase;
  }
};

// The status; unless given, the key counts as held by the store exactly while a keychain-mode
// vault is open, and the vault as no unopened copy, not put into keychain mode by a restore.
Json status_json(bool exists, bool unlocked, Json mode, const std::filesystem::path& path,
                 std::optional<bool> key_in_keychain = std::nullopt, bool unopened_copy = false,
                 bool restored_to_keychain = false) {
  // For example, an open keychain vault gives true, while a locked keychain vault and an open
  // password vault give false. This has to be worked out before `mode` is moved into the object
  // below.
  const bool in_keychain = key_in_keychain.value_or(unlocked && mode == "keychain");
  return Json::object({{"exists", exists},
                       {"unlocked", unlocked},
                       {"mode", std::move(mode)},
                       {"path", path.string()},
                       {"keyInKeychain", in_keychain},
                       {"unopenedCopy", unopened_copy},
                       {"restoredToKeychain", restored_to_keychain}});
}

// The key of a phrase, derived independently of the commands.
Secret phrase_key(const std::string& phrase) {
  // A phrase that gives no key fails the test here, and an empty Secret goes back so that the
  // caller can carry on to its own comparison.
  auto key = key_from_recovery_phrase(Secret::copy_of(phrase));
  EXPECT_TRUE(key.has_value());
  return key ? std::move(*key) : Secret();
}

// The keychain unlock asks the store before it looks at the database, so without a vault it
// reports the missing key, whereas the password unlock reports the missing vault. Changing or
// removing a password needs an open vault and is refused as locked.
TEST(VaultCommands, MachineWithoutVaultHasStatusAbsentAndDestroySucceeds) {
  App app;
  EXPECT_EQ(app.status(), status_json(false, false, nullptr, app.database()));
  EXPECT_EQ(app.answer("vault_destroy", {{"confirmation", "KASAYI SİL"}}), Json());
  EXPECT_EQ(app.answer("vault_lock"), Json()) << "locking a locked vault is no error";
  EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry);
  EXPECT_EQ(app.refusal("vault_unlock_with_password", {{"password", "parola"}}), kVaultMissing);
  EXPECT_EQ(app.refusal("vault_set_password", {{"current", nullptr}, {"newPassword", "12345678"}}),
            kVaultLocked);
  EXPECT_EQ(app.refusal("vault_remove_password", {{"current", "x"}}), kVaultLocked);
}

// Null, the empty text and an absent argument must all mean "no password". If the empty text were
// taken as a password, the vault would end up in password mode, which the status and the record
// would show.
TEST(VaultCommands, CreateWithoutPasswordKeepsTheKeyInTheCredentialStore) {
  struct Case {
    const char* label;
    Json arguments;
  };
  const Case cases[] = {
      {"null", Json::object({{"password", nullptr}})},
      {"the empty text", Json::object({{"password", ""}})},
      {"absent", Json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new application for each row, because a second creation over an existing vault is refused.
    App app;
    Json created = app.answer("vault_create", c.arguments);
    ASSERT_TRUE(created.is_object());
    ASSERT_EQ(created.size(), 1u);
    const Json& words = created["recoveryPhrase"];
    ASSERT_EQ(words.size(), 12u);
    std::string phrase;
    for (const auto& word : words) {
      // Words outside the BIP-39 list could not be typed back in at a phrase unlock, so each one
      // is looked up.
      EXPECT_TRUE(bip39_word_index(word.get<std::string>()).has_value()) << word;
      if (!phrase.empty()) phrase += ' ';
      phrase += word.get<std::string>();
    }

    EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database()));
    EXPECT_EQ(file_text(app.record()), kKeychainRecordText);
    // Read through app.store, past the latch, and compared with a key derived from the words
    // shown. A phrase that did not belong to the stored key would be worthless for recovery,
    // though the keychain unlock would still work.
    auto stored = read_key_from_keychain(app.store);
    ASSERT_TRUE(stored.has_value()) << stored.error().text();
    EXPECT_TRUE(testing::same_secret(*stored, phrase_key(phrase)))
        << "the credential entry holds the key of the phrase shown";

    EXPECT_EQ(app.answer("vault_lock"), Json());
    // The mode stays readable while the vault is locked, since it comes from the record, but
    // keyInKeychain falls to false because it is only claimed for an open vault.
    EXPECT_EQ(app.status(), status_json(true, false, "keychain", app.database()));
    EXPECT_EQ(app.answer("vault_unlock"), Json());
    EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database()));
  }
}

// In password mode the key exists outside the vault only in wrapped form, in the record. So the
// store must stay empty, and the keychain unlock must find nothing even though the vault exists.
TEST(VaultCommands, CreateWithPasswordWrapsTheKeyUnderIt) {
  App app;
  const std::string phrase = app.create("abc");  // no minimum length at creation
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));
  // The record is parsed here, not compared as text, because the wrapped value depends on the key;
  // only its mode and its length are fixed.
  const Json record = Json::parse(file_text(app.record()));
  EXPECT_EQ(record["mode"], "password");
  EXPECT_EQ(record["wrapped"].get<std::string>().size(), 96u);
  auto stored = read_key_from_keychain(app.store);
  ASSERT_FALSE(stored.has_value()) << "no credential entry in password mode";

  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry);
  // Two near misses: one letter changed, and a blank added at the end. The second would open the
  // vault if the command trimmed passwords.
  EXPECT_EQ(app.refusal("vault_unlock_with_password", {{"password", "abd"}}), kWrongKey);
  EXPECT_EQ(app.refusal("vault_unlock_with_password", {{"password", "abc "}}), kWrongKey)
      << "the password is used as typed";
  EXPECT_EQ(app.status(), status_json(true, false, "password", app.database()));
  EXPECT_EQ(app.answer("vault_unlock_with_password", {{"password", "abc"}}), Json());
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));
}

// A key left in the store by an earlier vault (its files removed) would answer the keychain
// unlock of the new password vault with the wrong error: the creation deletes it.
TEST(VaultCommands, CreateWithPasswordRemovesAKeyLeftByAnEarlierVault) {
  // Only the two files are removed, by hand, so the store still holds the old key; vault_destroy
  // would have deleted it as well.
  App app;
  app.create(nullptr);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  for (const auto& path : {app.database(), app.record()})
    ASSERT_TRUE(std::filesystem::remove(path));
  ASSERT_TRUE(read_key_from_keychain(app.store).has_value()) << "the earlier vault's key is left";

  app.create("yeni parola");
  auto stored = app.store.open_entry(kCredentialService, kVaultKeyUser);
  ASSERT_TRUE(stored.has_value());
  // Two levels have to be told apart: the outer result says that the store could be read, the
  // inner optional that it holds no entry. Checking only for "no key" would also pass with a
  // broken store.
  auto left = app.store.get_secret(*stored);
  ASSERT_TRUE(left.has_value());
  EXPECT_FALSE(left->has_value()) << "no key of any vault stays in the store";
  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry);
}

// A creation touches three things: the database, the record and the stored key. Losing any one of
// them could lock the user out of the existing vault, so the refusal must come before the first
// change.
TEST(VaultCommands, CreateOverAnExistingVaultChangesNothing) {
  App app;
  app.create(nullptr);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  // Taken after locking, so that the vault is closed and the database file is not being written to
  // while it is compared.
  const std::string database_before = file_text(app.database());
  const std::string record_before = file_text(app.record());
  auto key_before = read_key_from_keychain(app.store);
  ASSERT_TRUE(key_before.has_value());

  // Both kinds are tried because they treat the store differently: a keychain creation writes a
  // key to it and a password creation deletes the one there. Either would ruin the existing vault
  // if it ran before the check.
  for (Json password : {Json(nullptr), Json("yeni parola")}) {
    SCOPED_TRACE(password.dump());
    EXPECT_EQ(app.refusal("vault_create", {{"password", password}}),
              "Bu cihazda zaten bir kasa var.");
  }
  EXPECT_EQ(file_text(app.database()), database_before);
  EXPECT_EQ(file_text(app.record()), record_before);
  auto key_after = read_key_from_keychain(app.store);
  ASSERT_TRUE(key_after.has_value());
  EXPECT_TRUE(testing::same_secret(*key_after, *key_before));
  // The final unlock shows that the stored key and the database still belong together.
  EXPECT_EQ(app.answer("vault_unlock"), Json());
}

// Breaks the creation at different depths and expects the same end each time: no database, no
// record, no key and the status of a machine without a vault.
TEST(VaultCommands, FailedCreationLeavesNoVaultBehind) {
  struct Case {
    const char* label;
    Json password;
    // Runs before the creation, on an application that has no vault yet.
    std::function<void(App&)> arrange;
    std::string message;  // the whole message, or its start for the database's own texts
  };
  // A skipped call passes as done without taking effect, so the creation gets as far as its
  // read-back and fails there. A failed call answers with the given error, whose text ends the
  // message.
  const Case cases[] = {
      {"the store keeps nothing", nullptr, [](App& app) { app.store.skip(Call::Set); },
       std::string(kCreationWithoutStore) + kReadBackFailed},
      {"the store reads nothing back", "", [](App& app) { app.store.skip(Call::Get); },
       std::string(kCreationWithoutStore) + kReadBackFailed},
      {"the store refuses the key", nullptr,
       [](App& app) {
         // The test's own word "kilitli" has to come out at the end of the message, which shows
         // that the store's reason is passed on to the user.
         app.store.fail(Call::Set, credential_store_errors::platform_failure("kilitli"));
       },
       std::string(kCreationWithoutStore) + "Platform secure storage failure: kilitli"},
      {"the store cannot be reached", nullptr,
       [](App& app) {
         app.store.fail(Call::Open, credential_store_errors::no_access("hizmet yok"));
       },
       std::string(kCreationWithoutStore) + "Couldn't access platform secure storage: hizmet yok"},
      // The file is made, then the schema cannot be written: a folder stands where the
      // write-ahead log must go.
      {"the database cannot be set up", nullptr,
       [](App& app) {
         // The inner folder keeps "vault.db-wal" from being empty, so a plain remove cannot clear
         // it out of the way.
         std::filesystem::create_directories(app.state.data_dir / "vault.db-wal" / "dolu");
       },
       "Veritabanı hatası: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    App app;
    c.arrange(app);
    const std::string message = app.refusal("vault_create", {{"password", c.password}});
    // An expected text that ends in ": " is only a beginning. "Veritabanı hatası: " is matched as
    // a prefix, because the database's own words follow it; the other rows end with a store text
    // and are compared whole.
    if (c.message.ends_with(": ")) {
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    } else {
      EXPECT_EQ(message, c.message);
    }
    // With the faults still armed, the last check would meet the fault and not kNoEntry, and would
    // say nothing about what is left in the store.
    app.store.heal();
    EXPECT_FALSE(is_present(app.database()));
    // The write-ahead log is not checked, because the last row puts a folder in its place itself.
    EXPECT_FALSE(is_present(app.state.data_dir / "vault.db-shm"));
    EXPECT_FALSE(is_present(app.record()));
    EXPECT_EQ(app.status(), status_json(false, false, nullptr, app.database()));
    EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry) << "no key is left in the store";
  }
}

// Each refusal is followed by a look at the status, so an unlock that refuses but leaves a vault
// installed is caught. The vault is in keychain mode throughout.
TEST(VaultCommands, UnlockFailuresLeaveTheVaultLocked) {
  App app;
  const std::string phrase = app.create(nullptr);
  ASSERT_EQ(app.answer("vault_lock"), Json());

  struct Case {
    const char* label;
    const char* command;
    Json arguments;
    // Null stands for a refusal by the dispatcher itself, where only the rejection counts and not
    // its wording.
    const char* message;
  };
  const Case cases[] = {
      {"password on a keychain vault",
       "vault_unlock_with_password",
       {{"password", "parola"}},
       "kasa parola kipinde değil"},
      {"eleven words",
       "vault_unlock_with_recovery_phrase",
       {{"phrase",
         "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon abandon"}},
       "Kurtarma ifadesi geçersiz: 11 kelime yazıldı, kurtarma ifadesi ise 12 kelimedir (15, 18, "
       "21 ya da 24 kelimelik ifadeler de olur). Kelimelerin hepsini, aralarında boşluk "
       "bırakarak yazın."},
      {"empty phrase",
       "vault_unlock_with_recovery_phrase",
       {{"phrase", " \n"}},
       "Kurtarma ifadesi geçersiz: hiç kelime yazılmadı. 12 kelimelik kurtarma ifadenizi, "
       "kelimelerin arasında boşluk bırakarak yazın."},
      // "abandon" x11 + "abandon" fails the checksum (the valid last word is "about", per the
      // BIP-39 test vectors).
      {"bad checksum",
       "vault_unlock_with_recovery_phrase",
       {{"phrase",
         "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon abandon abandon"}},
       "Kurtarma ifadesi geçersiz: kelimelerin hepsi listede var ama birbirini tutmuyor: bir "
       "kelime yanlış ya da sırası değişmiş olabilir. İfadeyi kaydettiğiniz haliyle "
       "karşılaştırın."},
      // A valid phrase of another vault (a BIP-39 test vector).
      {"another vault's phrase",
       "vault_unlock_with_recovery_phrase",
       {{"phrase",
         "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon abandon about"}},
       kWrongKey},
      {"missing argument", "vault_unlock_with_recovery_phrase", Json::object(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string message = app.refusal(c.command, c.arguments);
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(app.status(), status_json(true, false, "keychain", app.database()));
  }

  // A credential entry that does not hold a 32-byte key, or holds another one.
  auto entry = app.store.open_entry(kCredentialService, kVaultKeyUser);
  ASSERT_TRUE(entry.has_value());
  // 63 digits cannot be a key of 32 bytes, while 64 digits have the right length but are not this
  // vault's key. Both must give the same message as any wrong key, with nothing about the format
  // of the entry.
  for (const std::string& stored : {std::string(63, 'a'), std::string(64, 'a')}) {
    SCOPED_TRACE(stored.size());
    ASSERT_TRUE(app.store.set_secret(*entry, Secret::copy_of(stored)).has_value());
    EXPECT_EQ(app.refusal("vault_unlock"), kWrongKey);
    EXPECT_EQ(app.status(), status_json(true, false, "keychain", app.database()));
  }

  // Without the database file every unlock answers VaultMissing.
  std::filesystem::rename(app.database(), app.state.data_dir / "elsewhere.db");
  // The phrase is the right one and needs no key from the store, so the only thing left to refuse
  // is the missing file.
  EXPECT_EQ(app.refusal("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), kVaultMissing);
  EXPECT_FALSE(is_present(app.database())) << "an unlock never creates the file";
}

// SQLite takes an empty file for a new, empty database, so without a check of the size an unlock
// could set up a fresh vault over what is left of the user's file. The refusal has to come before
// the database is opened.
TEST(VaultCommands, AVaultFileShorterThanAPageIsRefusedAtUnlockAndLeftAsItWas) {
  for (const std::string& bytes : {std::string(), std::string("x")}) {
    SCOPED_TRACE(bytes.size());
    App app;
    const std::string phrase = app.create(nullptr);
    EXPECT_EQ(app.answer("vault_lock"), Json());
    // Whatever the side files hold must not play a part; only the cut-down main file is to be
    // judged. Removing one that does not exist is no error.
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::remove(app.database().string() + suffix);
    }
    vault_test::write_file(app.database(), bytes);

    // The size is part of the message: "(0 bayt)" for the empty file and "(1 bayt)" for the single
    // letter.
    const std::string refused = "Veritabanı hatası: kasa dosyası eksik ya da bozuk (" +
                                std::to_string(bytes.size()) + " bayt); dosyaya dokunulmadı";
    // Both unlocks have the correct key, one from the store and one from the phrase, so the
    // refusal can only be about the file.
    EXPECT_EQ(app.refusal("vault_unlock"), refused);
    EXPECT_EQ(app.refusal("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), refused);
    EXPECT_EQ(app.status().at("unlocked"), false);
    EXPECT_TRUE(vault_test::file_bytes(app.database()) == bytes) << "left as it was";
    // A write-ahead log would show that the database had been opened for writing after all.
    EXPECT_FALSE(std::filesystem::exists(app.database().string() + "-wal"));
  }
}

// The phrase always opens the vault, but what happens to the key afterwards depends on the record.
// With a keychain record, or none, the key goes back into the store; with a password record it
// must not, or the vault would open without its password.
TEST(VaultCommands, PhraseUnlockOpensAndPutsTheKeyBackWhereKeychainModeNeedsIt) {
  struct Case {
    const char* label;
    Json password;                      // of the creation
    std::function<void(App&)> arrange;  // after locking
    std::optional<std::string> record;  // the record text afterwards; nullopt: unchanged
    bool entry_afterwards;              // whether the entry then holds the phrase's key
    // False only for the row whose record is gone, where the unlock itself chooses the mode. That
    // is also the only row in which the status reports restoredToKeychain.
    bool record_before_unlock = true;
  };
  // The rows differ in what is missing: record and entry, the entry alone, nothing but the right
  // key, or nothing at all. The last one is a password vault, where nothing may be written.
  const Case cases[] = {
      {"the record and the entry are gone, as after a restore", nullptr,
       [](App& app) { ASSERT_TRUE(forget_stored_key(app.store, app.record()).has_value()); },
       kKeychainRecordText, true, false},
      {"the entry was deleted outside", nullptr,
       [](App& app) {
         // The record still says keychain but the store has lost the entry, as when the user
         // removes it with a system tool.
         auto entry = app.store.open_entry(kCredentialService, kVaultKeyUser);
         ASSERT_TRUE(entry.has_value());
         ASSERT_TRUE(app.store.delete_entry(*entry).has_value());
       },
       kKeychainRecordText, true},
      {"the entry holds another key", nullptr,
       [](App& app) {
         // An entry is there but holds another key. Checking only that an entry exists would leave
         // it, and the next keychain unlock would fail.
         auto entry = app.store.open_entry(kCredentialService, kVaultKeyUser);
         ASSERT_TRUE(entry.has_value());
         ASSERT_TRUE(
             app.store.set_secret(*entry, Secret::copy_of(std::string(64, 'b'))).has_value());
       },
       kKeychainRecordText, true},
      {"the entry already holds the key", nullptr, [](App&) {}, kKeychainRecordText, true},
      {"password mode", "parola1", [](App&) {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    App app;
    const std::string phrase = app.create(c.password);
    ASSERT_EQ(app.answer("vault_lock"), Json());
    c.arrange(app);
    // Only the password row compares against this, since its expected record is "unchanged"; the
    // other rows name the text they expect.
    const std::string record_before = is_present(app.record()) ? file_text(app.record()) : "";

    // Typed with extra white space around and between the words.
    std::string typed = "\t " + phrase + "\n";
    // In `typed` a tab stands at 0, a blank at 1 and the phrase starts at 2. Searching from 3
    // passes over that leading blank and finds the one after the first word, which becomes blanks
    // and a line break.
    typed.replace(typed.find(' ', 3), 1, "  \n ");
    EXPECT_EQ(app.answer("vault_unlock_with_recovery_phrase", {{"phrase", typed}}), Json());
    EXPECT_TRUE(app.status()["unlocked"].get<bool>());
    EXPECT_EQ(app.status()["restoredToKeychain"], !c.record_before_unlock)
        << "only a vault without a record is told it opens without a password now";

    EXPECT_EQ(file_text(app.record()), c.record.value_or(record_before));
    auto stored = read_key_from_keychain(app.store);
    EXPECT_EQ(stored.has_value(), c.entry_afterwards);
    // The round trip makes sense only where the entry is expected; in password mode the keychain
    // unlock has nothing to read.
    if (stored && c.entry_afterwards) {
      EXPECT_TRUE(testing::same_secret(*stored, phrase_key(phrase)));
      ASSERT_EQ(app.answer("vault_lock"), Json());
      EXPECT_EQ(app.answer("vault_unlock"), Json()) << "the keychain unlock works again";
    }
  }
}

// A restored copy opened by its phrase is in keychain mode whatever password its vault had: the
// status says so until the vault is locked or its key changes.
TEST(VaultCommands, RestoredCopyPutIntoKeychainModeIsReportedUntilTheKeyChanges) {
  App app;
  const std::string phrase = app.create("eski parola");
  ASSERT_EQ(app.answer("vault_lock"), Json());
  // Removes both the stored key and the record, so nothing on this machine tells any more that the
  // vault had a password.
  ASSERT_TRUE(forget_stored_key(app.store, app.record()).has_value());  // as a restore leaves it

  ASSERT_EQ(app.answer("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), Json());
  // The mode is now "keychain" although the vault was created with a password, and the last
  // argument expects the status to say that the restore did this.
  EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database(), true, false, true));
  // The current password is null because the vault is in keychain mode at this point; the old
  // password went with its record.
  ASSERT_EQ(
      app.answer("vault_set_password", {{"current", nullptr}, {"newPassword", "yeni parola"}}),
      Json());
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));
  ASSERT_EQ(app.answer("vault_remove_password", {{"current", "yeni parola"}}), Json());
  // Same mode as after the restore, but this time the user chose it, so restoredToKeychain stays
  // false.
  EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database()))
      << "a key the user changed is no news";

  ASSERT_EQ(app.answer("vault_lock"), Json());
  // Sets up the restored state once more, to show that locking ends the report as well as a change
  // of the key does.
  ASSERT_TRUE(forget_stored_key(app.store, app.record()).has_value());
  ASSERT_EQ(app.answer("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), Json());
  EXPECT_EQ(app.status()["restoredToKeychain"], true);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.status(), status_json(true, false, "keychain", app.database()));
  ASSERT_EQ(app.answer("vault_unlock"), Json());
  EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database()))
      << "told once, at the first unlock";
}

// The phrase has opened the vault, so a store that refuses the key is no reason to keep the user
// out. The failure goes to the error output, and the status shows that the store does not hold the
// key.
TEST(VaultCommands, FailedWriteBackIsLoggedAndTheUnlockStillSucceeds) {
  App app;
  const std::string phrase = app.create(nullptr);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  ASSERT_TRUE(forget_stored_key(app.store, app.record()).has_value());
  // Only writing fails, so the unlock itself runs as usual and the fault strikes when the key is
  // to be put back.
  app.store.fail(Call::Set, credential_store_errors::platform_failure("dolu"));

  ::testing::internal::CaptureStderr();
  const auto answer = app.call("vault_unlock_with_recovery_phrase", {{"phrase", phrase}});
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answer.resolved) << answer.json;
  EXPECT_EQ(answer.json, "null");
  EXPECT_NE(logged.find("anahtar zincirine geri yazılamadı: Anahtar zinciri hatası: Platform "
                        "secure storage failure: dolu"),
            std::string::npos)
      << logged;
  // The mode is null because no record is written when the store would not take the key; a
  // keychain record without an entry would promise an unlock that cannot work. For a null mode the
  // helper expects keyInKeychain to be false.
  EXPECT_EQ(app.status(), status_json(true, true, nullptr, app.database()));
}

// An unlock does not ask whether the vault is open already: the key or password given is checked
// in full again. So a wrong one is refused even now, without closing the vault that is in use.
TEST(VaultCommands, AnyUnlockOfAnOpenVaultOpensItAfresh) {
  App app;
  const std::string phrase = app.create(nullptr);
  ASSERT_EQ(
      app.answer("vault_set_password", {{"current", nullptr}, {"newPassword", "uzun parola"}}),
      Json());
  // Puts the key into the store while the record of the vault stays in password mode: the helper
  // writes its own record, and that goes to a file nobody reads.
  ASSERT_TRUE(
      store_key_in_keychain(app.store, app.state.data_dir / "unused.json", phrase_key(phrase))
          .has_value());
  EXPECT_EQ(app.answer("vault_unlock"), Json())
      << "works in any mode while the entry holds the key";
  EXPECT_EQ(app.answer("vault_unlock_with_password", {{"password", "uzun parola"}}), Json());
  EXPECT_EQ(app.answer("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), Json());
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));

  // A failing unlock leaves the open vault open.
  EXPECT_EQ(app.refusal("vault_unlock_with_recovery_phrase",
                        {{"phrase",
                          "abandon abandon abandon abandon abandon abandon abandon "
                          "abandon abandon abandon abandon about"}}),
            kWrongKey);
  EXPECT_EQ(app.refusal("vault_unlock_with_password", {{"password", "kısa"}}), kWrongKey);
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));
  EXPECT_EQ(app.answer("vault_set_password",
                       {{"current", "uzun parola"}, {"newPassword", "başka parola"}}),
            Json())
      << "the open vault still serves";
}

// Waits for the state's extraction threads when it goes, so none outlives the state it uses.
struct ExtractionsIdleOnExit {
  // Declare it after the App, so that it is destroyed first, also when an ASSERT leaves the test
  // early.
  AppState& state;
  ~ExtractionsIdleOnExit() { wait_for_extractions_idle(state); }
};

// Answers the rows in their page form, keyed by id. If the vault is not open, the expectation
// fails and the map is empty, so a test that looks up a file then sees no status.
std::map<std::string, Json> files_by_id(AppState& state) {
  std::map<std::string, Json> files;
  auto listed =
      with_open_vault(state, [](Vault& vault) { return list_files(vault, std::nullopt); });
  EXPECT_TRUE(listed.has_value());
  if (!listed) return files;
  for (const auto& file : *listed) files[file.id] = Json(file);
  return files;
}

// A file left in "processing" by an earlier run would wait for ever, so an unlock marks it as
// failed. A file that a running extraction holds must be spared, even though its row in the
// database looks the same.
TEST(VaultCommands, UnlockFailsTheFilesThatNoExtractionHolds) {
  App app;
  ExtractionsIdleOnExit idle_on_exit{app.state};
  const std::string phrase = app.create(nullptr);
  const std::string text = "Davacı Ayşe Öztürk\n";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // Both rows are "processing"; only the second is handed to an extraction of this process.
  auto add = [&](const char* name) {
    // Adds the file to the open vault and gives back its id, or the empty text after a failed
    // expectation.
    auto id = with_open_vault(app.state, [&](Vault& vault) {
      return add_file(vault, *app.state.clock, std::nullopt, name, "txt", bytes);
    });
    EXPECT_TRUE(id.has_value());
    return id ? *id : std::string();
  };
  const std::string left_behind = add("onceki-calisma.txt");
  const std::string held = add("dilekce.txt");
  {
    // The extraction waits for this lock, holding its file meanwhile.
    std::unique_lock running(extraction_lock(app.state));
    // From here on the job holds its file, but it cannot go on while `running` has the extraction
    // lock. That keeps the file in "processing" for as long as the unlocks below need.
    ASSERT_TRUE(spawn_extraction_thread(app.state, app.shell.events,
                                        {ExtractionJob{held, "dilekce.txt", bytes}})
                    .has_value());
    const std::pair<const char*, Json> unlocks[] = {
        {"vault_unlock", Json::object()},
        {"vault_unlock_with_recovery_phrase", Json::object({{"phrase", phrase}})},
    };
    // The vault is locked and opened again once for each way of unlocking. The second round also
    // shows that a row already failed stays so and that the held one is spared again.
    for (const auto& [unlock, arguments] : unlocks) {
      SCOPED_TRACE(unlock);
      EXPECT_EQ(app.answer("vault_lock"), Json());
      EXPECT_EQ(app.answer(unlock, arguments), Json());
      auto files = files_by_id(app.state);
      EXPECT_EQ(files[left_behind]["status"], "failed");
      EXPECT_EQ(files[left_behind]["error"], kInterruptedFileError);
      EXPECT_EQ(files[held]["status"], "processing") << "its extraction is still running";
    }
  }
  // The block above has ended and released the extraction lock; with the lock still held, this
  // wait could not end.
  wait_for_extractions_idle(app.state);
  auto files = files_by_id(app.state);
  // The extraction outlived two locks and unlocks of the vault and could still store its result.
  EXPECT_EQ(files[held]["status"], "ready");
  EXPECT_EQ(files[left_behind]["status"], "failed");
}

// The limit is eight characters, whatever their size in UTF-8. "çğçğ" has eight bytes but four
// characters and is refused; "a€bİcçde" has eight characters in twelve bytes and is accepted.
// Blanks count like other characters.
TEST(VaultCommands, SetPasswordCountsCharactersNotBytes) {
  App app;
  app.create(nullptr);
  struct Case {
    const char* label;
    const char* password;
    bool accepted;
  };
  // UTF-8 lengths: "ç" and "ğ" are two bytes each, "İ" two bytes, "€" three bytes.
  const Case cases[] = {
      {"seven ASCII letters", "1234567", false},
      {"four two-byte letters (eight bytes)", "çğçğ", false},
      {"seven two-byte letters", "İİİİİİİ", false},
      {"eight two-byte letters", "çğçğçğçğ", true},
      {"eight characters of mixed widths", "a€bİcçde", true},
      {"eight blanks", "        ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got =
        app.call("vault_set_password", {{"current", nullptr}, {"newPassword", c.password}});
    // An ASSERT, because the rest of the row depends on the mode the vault is in now.
    ASSERT_EQ(got.resolved, c.accepted) << got.json;
    // A refused password leaves the vault open in keychain mode, which is just what the next row
    // starts from.
    if (!c.accepted) {
      EXPECT_EQ(Json::parse(got.json), kShortPassword);
      continue;
    }
    ASSERT_EQ(app.answer("vault_lock"), Json());
    // Counting is not enough: the password must also open the vault again, byte for byte as it was
    // set.
    EXPECT_EQ(app.answer("vault_unlock_with_password", {{"password", c.password}}), Json());
    // Back to keychain mode for the next row.
    ASSERT_EQ(app.answer("vault_remove_password", {{"current", c.password}}), Json());
  }
}

// Follows the rule for the current password: it is asked for only while the record says password
// mode. With a keychain record, or with none, there is nothing it could be checked against.
TEST(VaultCommands, SetPasswordFromKeychainModeNeedsNoCurrentPassword) {
  App app;
  app.create(nullptr);
  ASSERT_EQ(app.answer("vault_set_password", {{"current", nullptr}, {"newPassword", "ilk parola"}}),
            Json());
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));
  EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry) << "the entry was deleted";

  // In password mode the current password is checked before anything changes.
  const std::string record_before = file_text(app.record());
  struct Case {
    const char* label;
    Json current;
    const char* message;
  };
  const Case cases[] = {
      {"no current password", nullptr, "mevcut parola gerekli"},
      {"a wrong current password", "ilk parolа", kWrongKey},  // Cyrillic а at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The new password is long enough in both rows, so the refusal can only concern the current
    // one.
    EXPECT_EQ(app.refusal("vault_set_password",
                          {{"current", c.current}, {"newPassword", "ikinci parola"}}),
              c.message);
    EXPECT_EQ(file_text(app.record()), record_before);
  }

  ASSERT_EQ(app.answer("vault_set_password",
                       {{"current", "ilk parola"}, {"newPassword", "ikinci parola"}}),
            Json());
  // The new password wraps the key again, so the text differs although the mode is the same. The
  // old password must then stop working.
  EXPECT_NE(file_text(app.record()), record_before);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.refusal("vault_unlock_with_password", {{"password", "ilk parola"}}), kWrongKey);
  EXPECT_EQ(app.answer("vault_unlock_with_password", {{"password", "ikinci parola"}}), Json());

  // Without a record the current password is not asked for either.
  ASSERT_TRUE(std::filesystem::remove(app.record()));
  EXPECT_EQ(
      app.answer("vault_set_password", {{"current", nullptr}, {"newPassword", "üçüncü parola"}}),
      Json());
  EXPECT_EQ(app.status()["mode"], "password");
}

// What the user reads when a password cannot be put on because the store cannot be shown to
// hold no copy of the key.
std::string copy_not_shown_gone(const std::string& store_text) {
  // Unlike the creation's message, this one shows the store's error with its "Anahtar zinciri
  // hatası: " heading, so callers pass that heading as part of `store_text`.
  return "Parola konamadı: kasa anahtarının işletim sisteminin anahtar deposunda kopyası "
         "kalmadığı doğrulanamadı. Orada bir kopya kalırsa kasa parolasız da açılabilir. Anahtar "
         "deposunun (Secret Service) çalıştığından emin olup yeniden deneyin. Ayrıntı: " +
         store_text;
}

// Putting a password on means deleting the key from the store. If that fails, a copy could still
// open the vault without the password, so the change is refused and the keychain record stays as
// it was.
TEST(VaultCommands, FailedSetPasswordKeepsThePreviousMode) {
  App app;
  app.create(nullptr);
  const std::string record_before = file_text(app.record());
  app.store.fail(Call::Delete, credential_store_errors::no_access("hizmet yok"));
  EXPECT_EQ(
      app.refusal("vault_set_password", {{"current", nullptr}, {"newPassword", "yeni parola"}}),
      copy_not_shown_gone(
          "Anahtar zinciri hatası: Couldn't access platform secure storage: hizmet yok"));
  app.store.heal();
  EXPECT_EQ(file_text(app.record()), record_before);
  EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database()));

  ASSERT_EQ(app.answer("vault_lock"), Json());
  // Shows that the old way in still works and that no half-made password mode is left behind.
  EXPECT_EQ(app.answer("vault_unlock"), Json()) << "the entry is still there";
  EXPECT_EQ(app.refusal("vault_unlock_with_password", {{"password", "yeni parola"}}),
            "kasa parola kipinde değil");
}

// Regression: without a reachable store a password vault could not be made, and its password
// could not be changed: both waited for a delete in a store that never held the key.
TEST(VaultCommands, PasswordVaultsNeedNoReachableStore) {
  App app;
  const AppError unreachable = credential_store_errors::no_access("hizmet yok");
  // Opening an entry fails along with the other calls, so nothing at all can be learned from the
  // store.
  for (Call call : {Call::Open, Call::Set, Call::Get, Call::Delete})
    app.store.fail(call, unreachable);
  const std::string phrase = app.create("ilk parola");
  // The creation may try to delete a key of an earlier vault, but a failure of that attempt must
  // not stop it, since a password vault does not depend on the store.
  EXPECT_EQ(app.store.opened().size(), 1u) << "only the delete of a stale entry was tried";
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));
  // With the store out of reach it is unknown whether a key is there, so the message must not
  // claim that none is registered, as kNoEntry does.
  EXPECT_EQ(app.refusal("vault_unlock"),
            "Anahtar zinciri hatası: Kasa anahtarı bu cihazın anahtar deposundan alınamadı: "
            "depoya ulaşılamadı ya da depo anahtarı vermedi. Anahtar deposunun (Secret Service) "
            "çalıştığından ve kilidinin açık olduğundan emin olup uygulamayı yeniden başlatın ya "
            "da kasayı kurtarma ifadenizle açın. Ayrıntı: Couldn't access platform secure "
            "storage: hizmet yok");

  // The vault was in password mode before, so the change has no stored key to delete and does not
  // wait for the store.
  ASSERT_EQ(app.answer("vault_set_password",
                       {{"current", "ilk parola"}, {"newPassword", "ikinci parola"}}),
            Json());
  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.refusal("vault_unlock_with_password", {{"password", "ilk parola"}}), kWrongKey);
  EXPECT_EQ(app.answer("vault_unlock_with_password", {{"password", "ikinci parola"}}), Json());
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));

  // Once the store answers again it holds nothing of this vault.
  app.store.heal();
  EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  // The phrase unlock finds a password record and so writes no key back, although the store would
  // take it now.
  EXPECT_EQ(app.answer("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), Json());
  EXPECT_EQ(app.status(), status_json(true, true, "password", app.database()));
}

// After a phrase unlock whose write-back failed the key is in no store: the status says so, and
// a password goes on only once the store shows that it holds no copy of the key.
TEST(VaultCommands, PhraseUnlockWithoutAStoreIsReportedAndAPasswordWaitsForTheStore) {
  struct Case {
    const char* label;
    std::function<void(App&)> arrange;  // after locking
    // What the status says after the phrase unlock: null where the record is missing, "keychain"
    // where it survived.
    Json mode;
  };
  const Case cases[] = {
      {"no record, as after a restore",
       [](App& app) { ASSERT_TRUE(forget_stored_key(app.store, app.record()).has_value()); },
       nullptr},
      {"a keychain record whose entry is gone",
       [](App& app) {
         auto entry = app.store.open_entry(kCredentialService, kVaultKeyUser);
         ASSERT_TRUE(entry.has_value());
         ASSERT_TRUE(app.store.delete_entry(*entry).has_value());
       },
       "keychain"},
  };
  const AppError unreachable = credential_store_errors::no_access("hizmet yok");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    App app;
    const std::string phrase = app.create(nullptr);
    ASSERT_EQ(app.answer("vault_lock"), Json());
    c.arrange(app);
    // Opening an entry still works here; the failure comes from the calls made on the entry. The
    // faults are armed after `arrange`, which needs a working store itself.
    for (Call call : {Call::Set, Call::Get, Call::Delete}) app.store.fail(call, unreachable);

    ::testing::internal::CaptureStderr();
    // The failed write-back is logged, and the capture around this call keeps that line out of the
    // test's output.
    EXPECT_EQ(app.answer("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), Json());
    (void)::testing::internal::GetCapturedStderr();
    // The explicit false matters in the second row: the vault is open and in keychain mode, for
    // which the helper would otherwise expect the key to be in the store.
    EXPECT_EQ(app.status(), status_json(true, true, c.mode, app.database(), false));

    const std::string record_before = is_present(app.record()) ? file_text(app.record()) : "";
    // The write-back failed, but that alone does not prove the store empty. As long as it cannot
    // answer, the password is refused.
    EXPECT_EQ(
        app.refusal("vault_set_password", {{"current", nullptr}, {"newPassword", "yeni parola"}}),
        copy_not_shown_gone(
            "Anahtar zinciri hatası: Couldn't access platform secure storage: hizmet yok"));
    // Both rows must stay as they were: the first without a record, the second with its keychain
    // record.
    EXPECT_EQ(is_present(app.record()) ? file_text(app.record()) : "", record_before);

    // With the store back the same request goes through, and the store holds no copy.
    app.store.heal();
    EXPECT_EQ(
        app.answer("vault_set_password", {{"current", nullptr}, {"newPassword", "yeni parola"}}),
        Json());
    EXPECT_EQ(app.status(), status_json(true, true, "password", app.database(), false));
    EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry);

    // A keychain unlock or a write-back that works reports the key as held again.
    ASSERT_EQ(app.answer("vault_remove_password", {{"current", "yeni parola"}}), Json());
    EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database(), true));
    ASSERT_EQ(app.answer("vault_lock"), Json());
    EXPECT_EQ(app.status(), status_json(true, false, "keychain", app.database(), false));
    EXPECT_EQ(app.answer("vault_unlock"), Json());
    EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database(), true));
  }
}

// The key has to be in the store before the password record is given up. With the order reversed,
// a store that refuses the key would leave the vault with no way in but the phrase.
TEST(VaultCommands, RemovePasswordGoesBackToTheCredentialStore) {
  App app;
  app.create("parola123");

  const std::string record_before = file_text(app.record());
  // The wrong password is refused before the store is touched.
  EXPECT_EQ(app.refusal("vault_remove_password", {{"current", "parola124"}}), kWrongKey);
  app.store.fail(Call::Set, credential_store_errors::platform_failure("kilitli"));
  EXPECT_EQ(app.refusal("vault_remove_password", {{"current", "parola123"}}),
            "Anahtar zinciri hatası: Parola kaldırılamadı: kasa anahtarı bu cihazın anahtar "
            "deposuna yazılamadı; kasa parolayla açılmaya devam ediyor. Anahtar deposunun "
            "(Secret Service) çalıştığından ve kilidinin açık olduğundan emin olup yeniden "
            "deneyin. Ayrıntı: Platform secure storage failure: kilitli");
  app.store.heal();
  EXPECT_EQ(file_text(app.record()), record_before) << "still in password mode";

  EXPECT_EQ(app.answer("vault_remove_password", {{"current", "parola123"}}), Json());
  EXPECT_EQ(file_text(app.record()), kKeychainRecordText);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.answer("vault_unlock"), Json());

  // The answer is the same with a keychain record and with none: in neither case is there a
  // password to remove.
  EXPECT_EQ(app.refusal("vault_remove_password", {{"current", "parola123"}}),
            "kasa zaten anahtar zinciri kipinde");
  ASSERT_TRUE(std::filesystem::remove(app.record()));
  EXPECT_EQ(app.refusal("vault_remove_password", {{"current", "parola123"}}),
            "kasa zaten anahtar zinciri kipinde");
  ASSERT_EQ(app.answer("vault_lock"), Json());
  // The lock is looked at before the record, so a closed vault is reported as locked whatever its
  // mode.
  EXPECT_EQ(app.refusal("vault_remove_password", {{"current", "parola123"}}), kVaultLocked);
}

// The arguments object of vault_set_auto_lock with `minutes` as JSON text.
Json minutes_argument(std::string_view minutes) {
  // Built as text so that a number reaches the parser just as the page would send it; a fraction,
  // a quoted text or a number past 32 bits could not be passed as a C++ integer.
  return Json::parse("{\"minutes\":" + std::string(minutes) + "}");
}

TEST(VaultCommands, AutoLockMinutesAreStoredInTheOpenVault) {
  App app;
  EXPECT_EQ(app.refusal("vault_prefs_get"), kVaultLocked);
  EXPECT_EQ(app.refusal("vault_set_auto_lock", minutes_argument("5")), kVaultLocked);

  app.create(nullptr);
  // Zero, meaning no auto-lock, is the value of a new vault that has never stored one.
  EXPECT_EQ(app.answer("vault_prefs_get"), Json::object({{"autoLockMinutes", 0}}));
  struct Case {
    const char* label;
    const char* minutes;                  // JSON text, as the page sends it
    // A refused row must leave the value of the last accepted one in force, which `expected`
    // carries from row to row.
    std::optional<std::uint32_t> stored;  // nullopt: refused, the stored value unchanged
    const char* message;                  // the refusal; null for the dispatcher's own
  };
  // A day has 24 × 60 = 1440 minutes, the largest value accepted. 4294967295 still fits 32 bits
  // and reaches the command, which refuses it with its own message; 4294967296 does not fit and is
  // turned away by the dispatcher.
  const Case cases[] = {
      {"fifteen", "15", 15u, nullptr},
      {"a whole day", "1440", 1440u, nullptr},
      {"one past a day", "1441", std::nullopt, "otomatik kilit süresi en fazla 24 saat olabilir"},
      {"the largest number", "4294967295", std::nullopt,
       "otomatik kilit süresi en fazla 24 saat olabilir"},
      {"no auto-lock", "0", 0u, nullptr},
      {"negative", "-1", std::nullopt, nullptr},
      {"a fraction", "1.5", std::nullopt, nullptr},
      {"too large for the argument", "4294967296", std::nullopt, nullptr},
      {"a text", "\"15\"", std::nullopt, nullptr},
  };
  std::uint32_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got = app.call("vault_set_auto_lock", minutes_argument(c.minutes));
    EXPECT_EQ(got.resolved, c.stored.has_value()) << got.json;
    if (c.stored) {
      EXPECT_EQ(got.json, "null");
      expected = *c.stored;
    } else if (c.message != nullptr) {
      EXPECT_EQ(Json::parse(got.json), c.message);
    }
    // Read back after refusals too: after 1441 the answer must still be 1440, and after -1 still
    // 0.
    EXPECT_EQ(app.answer("vault_prefs_get"), Json::object({{"autoLockMinutes", expected}}));
  }

  // A value other than the default, so that a setting lost at the lock would show up as 0 after
  // the unlock.
  ASSERT_EQ(app.answer("vault_set_auto_lock", minutes_argument("30")), Json());
  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.refusal("vault_prefs_get"), kVaultLocked);
  ASSERT_EQ(app.answer("vault_unlock"), Json());
  EXPECT_EQ(app.answer("vault_prefs_get"), Json::object({{"autoLockMinutes", 30}}))
      << "kept in the vault";
}

// A record with an unknown mode must give a refusal, not a guessed mode. Locking does not depend
// on the record and has to keep working.
TEST(VaultCommands, StatusAnswersAnUnreadableRecord) {
  App app;
  app.create(nullptr);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // status is asked for.
  std::ofstream(app.record(), std::ios::trunc) << "{\"mode\": \"kasa\"}";
  const std::string message = app.refusal("vault_status");
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(app.answer("vault_lock"), Json());
}

// The confirmation is compared as it is written, with no folding of case or of Unicode forms; only
// white space at the two ends is forgiven.
TEST(VaultCommands, DestroyNeedsTheExactConfirmation) {
  App app;
  app.create(nullptr);
  struct Case {
    const char* label;
    const char* confirmation;
  };
  const Case refused[] = {
      {"lower case", "kasayı sil"},
      {"dotless capital I", "KASAYI SIL"},
      {"two blanks inside", "KASAYI  SİL"},
      {"empty", ""},
      {"decomposed İ (I and a combining dot)", "KASAYI SI\xCC\x87L"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(app.refusal("vault_destroy", {{"confirmation", c.confirmation}}), kWrongConfirmation);
    EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database()));
  }

  // Blanks, a line break and a no-break space around it are trimmed.
  ASSERT_TRUE(is_present(app.state.data_dir / "vault.db-wal"))
      << "the open vault has its side files";
  // The bytes C2 A0 are the no-break space in UTF-8. The vault is open here, so destroying it must
  // also close it, as the status on the next line shows.
  EXPECT_EQ(app.answer("vault_destroy", {{"confirmation", "  KASAYI SİL\n\xC2\xA0"}}), Json());
  EXPECT_EQ(app.status(), status_json(false, false, nullptr, app.database()));
  for (const char* name : {"vault.db", "vault.db-wal", "vault.db-shm", "vault.key.json"}) {
    EXPECT_FALSE(is_present(app.state.data_dir / name)) << name;
  }
  EXPECT_EQ(app.refusal("vault_unlock"), kNoEntry) << "the credential entry is gone";
  // Repeating the command is no error, so a destroy that was interrupted can simply be run again.
  EXPECT_EQ(app.answer("vault_destroy", {{"confirmation", "KASAYI SİL"}}), Json())
      << "a second destroy finds nothing and succeeds";

  // A new vault can be made in its place.
  app.create(nullptr);
  EXPECT_EQ(app.status(), status_json(true, true, "keychain", app.database()));
}

// The database goes first and the record only after the last file. A destroy that stops half-way
// can then be repeated and still finds what is left to remove.
TEST(VaultCommands, DestroyStopsAtAFileItCannotRemove) {
  App app;
  app.create(nullptr);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  // A non-empty folder where the write-ahead log would be cannot be removed.
  std::filesystem::create_directories(app.state.data_dir / "vault.db-wal" / "dolu");
  const std::string message = app.refusal("vault_destroy", {{"confirmation", "KASAYI SİL"}});
  // Only the beginning is fixed, because the system's own text follows it.
  EXPECT_EQ(message.rfind("Dosya hatası: ", 0), 0u) << message;
  EXPECT_FALSE(is_present(app.database()));
  EXPECT_TRUE(is_present(app.record())) << "the key stays until every file is gone";

  std::filesystem::remove_all(app.state.data_dir / "vault.db-wal");
  // The second run must not mind that vault.db has already gone; it carries on to the files the
  // first one did not reach.
  EXPECT_EQ(app.answer("vault_destroy", {{"confirmation", "KASAYI SİL"}}), Json());
  EXPECT_FALSE(is_present(app.record()));
}

// Without a database the command refuses before it calls the opener, so no file manager is started
// for a path that does not exist.
TEST(VaultCommands, RevealShowsTheDatabaseFile) {
  App app;
  EXPECT_EQ(app.refusal("vault_reveal"), "klasör açılamadı: No such file or directory");
  EXPECT_TRUE(app.shell.opener.opened.empty());

  app.create(nullptr);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  EXPECT_EQ(app.answer("vault_reveal"), Json()) << "the vault need not be open";
  EXPECT_EQ(app.shell.opener.opened, std::vector<std::string>{app.database().string()});

  // The reason the opener gives is passed on after the command's own heading.
  app.shell.opener.failure = "dosya yöneticisi yok";
  EXPECT_EQ(app.refusal("vault_reveal"), "klasör açılamadı: dosya yöneticisi yok");
}

// A poisoned lock means that the shared vault state can no longer be relied on, so the commands
// must refuse before changing anything. The checks at the end look at what destroy, create and the
// password commands could have touched.
TEST(VaultCommands, PoisonedLockIsAnsweredWithoutRunning) {
  App app;
  const std::string phrase = app.create(nullptr);
  ASSERT_EQ(app.answer("vault_lock"), Json());
  app.state.current_vault.poison_for_test();
  struct Case {
    const char* command;
    Json arguments;
    const char* message;
  };
  // Two texts occur: the four commands that work on an open vault, namely the password changes and
  // the preferences, give the longer one, the others "kilit".
  const Case cases[] = {
      {"vault_status", Json::object(), "kilit"},
      {"vault_unlock", Json::object(), "kilit"},
      {"vault_unlock_with_recovery_phrase", {{"phrase", phrase}}, "kilit"},
      {"vault_unlock_with_password", {{"password", "x"}}, "kilit"},
      {"vault_create", {{"password", nullptr}}, "kilit"},
      {"vault_lock", Json::object(), "kilit"},
      {"vault_destroy", {{"confirmation", "KASAYI SİL"}}, "kilit"},
      {"vault_set_password",
       {{"current", nullptr}, {"newPassword", "12345678"}},
       "kasa kilidi zehirlenmiş"},
      {"vault_remove_password", {{"current", "x"}}, "kasa kilidi zehirlenmiş"},
      {"vault_prefs_get", Json::object(), "kasa kilidi zehirlenmiş"},
      {"vault_set_auto_lock", Json::parse(R"({"minutes":5})"), "kasa kilidi zehirlenmiş"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(app.refusal(c.command, c.arguments), c.message);
  }
  EXPECT_TRUE(is_present(app.database())) << "destroy removed nothing";
  EXPECT_EQ(file_text(app.record()), kKeychainRecordText);
}

// The lock fails at the worst moment, when the files and the stored key exist but the vault is not
// installed. The creation must then take back both, or the next attempt would meet a vault whose
// phrase the user never saw.
TEST(VaultCommands, LockPoisonedDuringCreationLeavesNoVaultBehind) {
  App app;
  // Set before the thread starts, so that the read-back of the creation is sure to be caught.
  app.latched.hold();
  // Shared between this thread and the dispatcher, so the answer can still be read after the
  // creating thread has ended.
  auto responder = std::make_shared<testing::RecordingResponder>();
  std::thread create([&] {
    app.dispatcher.dispatch({"vault_create", Json::object({{"password", nullptr}}), responder});
  });
  // The creation is reading its key back: the file exists, nothing is installed yet.
  ASSERT_TRUE(app.latched.wait_for_caller());
  // The creation has not looked at the lock's state for the installation yet, so it meets the
  // poison only after it is released.
  app.state.current_vault.poison_for_test();
  app.latched.release();
  create.join();

  const auto answer = responder->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->resolved);
  // The answer is JSON text, so the message stands in quotation marks.
  EXPECT_EQ(answer->json, "\"kilit\"");
  for (const char* name : {"vault.db", "vault.db-wal", "vault.db-shm", "vault.key.json"}) {
    EXPECT_FALSE(is_present(app.state.data_dir / name)) << name;
  }
  // Looked up past the commands, because a poisoned vault_unlock would answer "kilit" and tell
  // nothing about the store.
  EXPECT_FALSE(read_key_from_keychain(app.store).has_value()) << "no key is left in the store";
}

// Reading the key happens before the vault lock is taken: while a command waits inside the
// credential store, another command that takes the lock is answered.
TEST(VaultCommands, KeysAreReadOutsideTheVaultLock) {
  struct Case {
    const char* label;
    const char* command;
    bool phrase_argument;
    bool destroy_first;
    Json status_meanwhile;  // "path" is added below
  };
  // The rows show how far each command has come when it reads the store. The phrase unlock has
  // already opened the vault; the creation has made its file but writes the record only after the
  // read-back, so the mode is still null.
  const Case cases[] = {
      {"keychain unlock", "vault_unlock", false, false,
       Json::object({{"exists", true}, {"unlocked", false}, {"mode", "keychain"}})},
      {"write-back of the phrase unlock", "vault_unlock_with_recovery_phrase", true, false,
       Json::object({{"exists", true}, {"unlocked", true}, {"mode", "keychain"}})},
      {"read-back of the creation", "vault_create", false, true,
       Json::object({{"exists", true}, {"unlocked", false}, {"mode", nullptr}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    App app;
    const std::string phrase = app.create(nullptr);
    ASSERT_EQ(app.answer("vault_lock"), Json());
    // The creation needs an empty place, but the setup is shared by the rows, so the vault made
    // above is removed again.
    if (c.destroy_first) {
      ASSERT_EQ(app.answer("vault_destroy", {{"confirmation", "KASAYI SİL"}}), Json());
    }

    // Armed only after the setup, whose own reads would otherwise wait with nobody to release
    // them.
    app.latched.hold();
    Json arguments = c.phrase_argument ? Json::object({{"phrase", phrase}}) : Json::object();
    auto held = std::make_shared<testing::RecordingResponder>();
    std::thread first([&] { app.dispatcher.dispatch({c.command, arguments, held}); });
    ASSERT_TRUE(app.latched.wait_for_caller());

    auto meanwhile = std::make_shared<testing::RecordingResponder>();
    // The status runs on a thread of its own, so if it did block on the held command, this thread
    // could still release the latch.
    std::thread second([&] {
      app.dispatcher.dispatch({"vault_status", Json::object(), meanwhile});
    });
    const auto status = meanwhile->wait();
    // Released and joined before the checks below: an ASSERT that left the test with a thread
    // still running would end the whole program.
    app.latched.release();
    second.join();
    first.join();

    ASSERT_TRUE(status.has_value()) << "the status waited for the held command";
    Json expected = c.status_meanwhile;
    expected["path"] = app.database().string();
    // Nothing is known of the key before the command that reads it has answered.
    expected["keyInKeychain"] = false;
    expected["unopenedCopy"] = false;
    expected["restoredToKeychain"] = false;
    EXPECT_TRUE(status->resolved);
    EXPECT_EQ(Json::parse(status->json), expected);
    const auto finished = held->wait();
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(finished->resolved) << finished->json;
    // All three commands end with an open vault, so being overtaken by the status did them no
    // harm.
    EXPECT_TRUE(app.status()["unlocked"].get<bool>());
  }
}

}  // namespace
}  // namespace mirvak
