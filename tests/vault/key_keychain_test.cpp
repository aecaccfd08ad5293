/*
 * Checks how the vault key is kept in the platform's credential store next to a small record file
 * that names the mode. Storing writes the entry, reads it back and only then writes the record;
 * reading decodes the entry; forgetting removes both. The store is wrapped so that a chosen call
 * can fail or be skipped, and heal lifts these faults again. Several tests plant or inspect the
 * entry directly, so that they do not rely on the functions being tested.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/faulty_credential_store.h"
#include "support/file_text.h"
#include "support/secret_compare.h"
#include "support/temp_dir.h"
#include "vault/key/forget_stored_key.h"
#include "vault/key/key_record.h"
#include "vault/key/keychain_key.h"

namespace mirvak {
namespace {

using testing::FaultyCredentialStore;
using Call = FaultyCredentialStore::Call;
using testing::secret_is_hex;

// Both keys are 64 digits, which is 32 bytes. Two different ones are needed to tell a replaced
// entry from one that kept its old value.
constexpr std::string_view kKeyHex =
    "00112233445566778899aabbccddeeff0123456789abcdef0123456789abcdef";
constexpr std::string_view kOtherKeyHex =
    "ffeeddccbbaa99887766554433221100fedcba9876543210fedcba9876543210";
constexpr const char* kReadBackFailed =
    "anahtar yazıldı ama geri okunamadı; bu sistemde kalıcı anahtar deposu yok";

// The decoded value is used without a check, so the argument must be valid hexadecimal. It is
// called only with the constants above.
Secret key_of(std::string_view hex) { return Secret::copy_of(*hex_decode(hex)); }

class KeychainKey : public ::testing::Test {
 protected:
  // The entry as the store holds it, read through a fresh handle.
  Result<std::optional<Secret>> stored() {
    auto entry = store_.open_entry(kCredentialService, kVaultKeyUser);
    if (!entry) return entry.error();
    return store_.get_secret(*entry);
  }
  // Writes any text into the entry without the checks and the record that storing a key involves,
  // so a test can plant malformed content.
  void put(std::string_view text) {
    auto entry = store_.open_entry(kCredentialService, kVaultKeyUser);
    ASSERT_TRUE(entry.has_value());
    ASSERT_TRUE(store_.set_secret(*entry, Secret::copy_of(text)).has_value());
  }

  testing::TempDir dir_;
  // Built from dir_, so dir_ must stay declared before it.
  const std::filesystem::path record_ = dir_.path() / "vault.key.json";
  FaultyCredentialStore store_{platform_credential_store()};
};

TEST_F(KeychainKey, StoredKeyReadsBackAndTheRecordSaysKeychain) {
  ASSERT_TRUE(store_key_in_keychain(store_, record_, key_of(kKeyHex)).has_value());
  // The exact text is compared, so the indentation and the missing final newline are part of what
  // is fixed here.
  EXPECT_EQ(testing::read_file_text(record_), "{\n  \"mode\": \"keychain\"\n}");
  auto text = stored();
  ASSERT_TRUE(text.has_value() && text->has_value());
  EXPECT_EQ((*text)->expose_text(), kKeyHex) << "64 lower-case hexadecimal characters";

  auto key = read_key_from_keychain(store_);
  ASSERT_TRUE(key.has_value()) << key.error().text();
  EXPECT_TRUE(secret_is_hex(*key, kKeyHex));

  // Storing another key replaces the first.
  ASSERT_TRUE(store_key_in_keychain(store_, record_, key_of(kOtherKeyHex)).has_value());
  auto other = read_key_from_keychain(store_);
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(secret_is_hex(*other, kOtherKeyHex));

  // The names are spelled out instead of using the constants, so a change to a constant fails
  // here. Under other names, keys already stored would no longer be found.
  for (const auto& [service, user] : store_.opened()) {
    EXPECT_EQ(service, "ai.mirvak.kasa");
    EXPECT_EQ(user, "vault-key");
  }
}

TEST_F(KeychainKey, EntryThatIsNotA32ByteHexKeyIsWrongKey) {
  struct Case {
    const char* label;
    std::string text;
    bool is_key;
  };
  // The lengths lie on both sides of the right one: 62 digits make 31 bytes and 66 make 33, both
  // valid hexadecimal but the wrong size, and 63 digits cannot be paired into bytes. Upper-case
  // digits are accepted and give the same key.
  const Case cases[] = {
      {"63 characters", std::string(kKeyHex.substr(0, 63)), false},
      {"66 hexadecimal characters", std::string(kKeyHex) + "00", false},
      {"64 characters, one not hexadecimal", "g" + std::string(kKeyHex.substr(1)), false},
      {"62 characters", std::string(kKeyHex.substr(0, 62)), false},
      {"empty", "", false},
      {"upper-case digits", "00112233445566778899AABBCCDDEEFF0123456789ABCDEF0123456789ABCDEF",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    put(c.text);
    auto key = read_key_from_keychain(store_);
    if (c.is_key) {
      ASSERT_TRUE(key.has_value());
      EXPECT_TRUE(secret_is_hex(*key, kKeyHex));
    } else {
      ASSERT_FALSE(key.has_value());
      EXPECT_EQ(key.error(), AppError::wrong_key());
    }
  }
}

TEST_F(KeychainKey, ReadingPassesTheStoresFailuresOn) {
  // Nothing has been stored yet. A missing entry is reported as a keychain error, unlike a
  // malformed entry, which counts as a wrong key.
  auto none = read_key_from_keychain(store_);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), AppError::keychain("No matching entry found in secure storage"));
  EXPECT_EQ(app_error_message(none.error()),
            "Anahtar zinciri hatası: No matching entry found in secure storage");

  store_.fail(Call::Get, credential_store_errors::no_access("bus gone"));
  auto failed = read_key_from_keychain(store_);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(),
            AppError::keychain("Couldn't access platform secure storage: bus gone"));

  // Lifts the fault on reading, so that the failure checked next can come only from opening the
  // entry.
  store_.heal();
  store_.fail(Call::Open, credential_store_errors::name_too_long("target", 32767));
  auto refused = read_key_from_keychain(store_);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            AppError::keychain("Attribute 'target' is longer than platform limit of 32767 chars"));
}

TEST_F(KeychainKey, StoringFailuresWriteNoRecord) {
  // One way for storing to go wrong. When skip is set, the error field is not used, because the
  // call reports success.
  struct Case {
    const char* label;
    Call call;
    bool skip;  // the call "succeeds" without reaching the store
    AppError error;
    AppError expected;
  };
  const AppError refused = credential_store_errors::platform_failure("refused");
  // A failed open or set is passed on as it is. Once the set has reported success, any trouble in
  // reading the key back gets the same message, whether the read fails, finds nothing or finds
  // another key.
  const Case cases[] = {
      {"open fails", Call::Open, false, refused, refused},
      {"set fails", Call::Set, false, refused, refused},
      {"read-back fails", Call::Get, false, refused, AppError::keychain(kReadBackFailed)},
      {"store keeps nothing", Call::Get, true, refused, AppError::keychain(kReadBackFailed)},
      {"store keeps the old key", Call::Set, true, refused, AppError::keychain(kReadBackFailed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The old key must be in place for the last case: when the set is skipped, the read-back finds
    // this key instead of the new one.
    put(kOtherKeyHex);
    if (c.skip) {
      store_.skip(c.call);
    } else {
      store_.fail(c.call, c.error);
    }
    auto stored_key = store_key_in_keychain(store_, record_, key_of(kKeyHex));
    // The faults are lifted before the next turn, whose put would otherwise run into them.
    store_.heal();
    ASSERT_FALSE(stored_key.has_value());
    EXPECT_EQ(stored_key.error(), c.expected);
    EXPECT_FALSE(std::filesystem::exists(record_));
  }
}

TEST_F(KeychainKey, RecordThatCannotBeWrittenIsIoAndTheKeyStaysStored) {
  // An ordinary file stands where the path needs a folder, so the record cannot be created there.
  std::ofstream(dir_.path() / "not-a-folder") << "x";
  auto stored_key = store_key_in_keychain(store_, dir_.path() / "not-a-folder" / "vault.key.json",
                                          key_of(kKeyHex));
  ASSERT_FALSE(stored_key.has_value());
  EXPECT_EQ(stored_key.error().kind(), AppError::Kind::Io);
  // The entry is written before the record and is not taken back when the record fails, so the key
  // can still be read.
  auto key = read_key_from_keychain(store_);
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(secret_is_hex(*key, kKeyHex));
}

TEST_F(KeychainKey, ForgettingRemovesEntryAndRecordWhateverIsThere) {
  struct Case {
    const char* label;
    bool entry;
    bool record;
    std::optional<AppError> store_fault;
  };
  // Forgetting succeeds in all these cases, even when nothing is there or the store refuses the
  // delete. In the last case the record goes while the entry stays.
  const Case cases[] = {
      {"entry and record", true, true, std::nullopt},
      {"neither", false, false, std::nullopt},
      {"record only", false, true, std::nullopt},
      {"entry only", true, false, std::nullopt},
      {"store unreachable", true, true, credential_store_errors::no_access("bus gone")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.entry) put(kKeyHex);
    if (c.record) {
      ASSERT_TRUE(write_key_record(record_, KeyRecord{}).has_value());
    }
    if (c.store_fault) store_.fail(Call::Delete, *c.store_fault);
    EXPECT_TRUE(forget_stored_key(store_, record_).has_value());
    // The store must answer again before stored() can look at what is left. The second forget at
    // the end of the turn then removes an entry that the fault had kept.
    store_.heal();
    EXPECT_FALSE(std::filesystem::exists(record_));
    auto left = stored();
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->has_value(), c.store_fault.has_value()) << "the entry is gone unless the "
                                                               "store could not be reached";
    (void)forget_stored_key(store_, record_);
  }
}

TEST_F(KeychainKey, ForgettingAnswersIoWhenTheRecordCannotBeRemoved) {
  // A folder with something in it stands at the record's path, and removing a single file cannot
  // delete that. No entry was stored, so the error comes from the record alone.
  std::filesystem::create_directories(record_ / "inside");
  auto forgotten = forget_stored_key(store_, record_);
  ASSERT_FALSE(forgotten.has_value());
  EXPECT_EQ(forgotten.error().kind(), AppError::Kind::Io);
}

}  // namespace
}  // namespace mirvak
