/*
 * Checks password mode, in which a key derived from the password by Argon2id encrypts the vault
 * key with AES-256-GCM. The fixed values come first, made by other tools, then the unwrapping of
 * good, altered and incomplete records, and last the move from a keychain entry to a password
 * record. That move keeps an order: the entry is deleted and shown to be gone before the new
 * record replaces the old one. A store with faults on demand stands in for each way the delete can
 * go wrong.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/faulty_credential_store.h"
#include "support/file_text.h"
#include "support/secret_compare.h"
#include "support/temp_dir.h"
#include "vault/key/key_record.h"
#include "vault/key/keychain_key.h"
#include "vault/key/password_key.h"
#include "vault/key/password_wrap.h"

namespace mirvak {
namespace {

using testing::FaultyCredentialStore;
using Call = FaultyCredentialStore::Call;
using testing::secret_is_hex;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Argon2id, MatchesTheRfc9106Vector) {
  // RFC 9106, section 5.3: Argon2id version 0x13, 32 KiB, 3 passes, 4 lanes, 32-byte tag.
  const std::vector<std::uint8_t> password(32, 0x01), salt(16, 0x02), secret(8, 0x03),
      associated(12, 0x04);
  // The cost holds memory in KiB, passes and lanes, in that order. This vector also covers the
  // secret and associated-data inputs, which password_key does not take from its caller.
  auto tag = argon2id(password, salt, secret, associated, Argon2idCost{32, 3, 4}, 32);
  ASSERT_TRUE(tag.has_value()) << tag.error().text();
  EXPECT_TRUE(
      secret_is_hex(*tag, "0d653cab922560245cbdde9d2388b7158e87ccf029f2d1bc350cc91015ea1417"));
}

TEST(PasswordKey, MatchesTheReferenceToolAndRefusesShortSalts) {
  // Computed with Debian's argon2 command (20171227):
  //   echo -n "parola-örneği" | argon2 "tuz-16-bayt-test" -id -t 2 -k 19456 -p 1 -l 32 -r
  auto key = password_key(Secret::copy_of("parola-örneği"), bytes_of("tuz-16-bayt-test"));
  ASSERT_TRUE(key.has_value()) << key.error().text();
  EXPECT_TRUE(
      secret_is_hex(*key, "814f9b02108b65dbaf38c9ab99f04bb4008d1f7856c902d552bcb5bc6fc1e555"));

  // The first salt has 7 bytes and the second none. Both are refused with an error, so no key is
  // ever derived from them.
  for (const std::string_view salt : {"1234567", ""}) {
    SCOPED_TRACE(salt.size());
    auto refused = password_key(Secret::copy_of("parola"), bytes_of(salt));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AppError::other("parola türetilemedi: salt is too short"));
  }
}

// A password-mode record made without our code: the key-encryption key from the argon2 command
// above, and the vault key 00 01 .. 1f sealed with Node's crypto:
//   c = crypto.createCipheriv("aes-256-gcm", kek, Buffer.from("000102030405060708090a0b", "hex"))
//   Buffer.concat([c.update(key), c.final(), c.getAuthTag()]).toString("hex")
constexpr std::string_view kVaultKeyHex =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::string_view kSaltHex = "74757a2d31362d626179742d74657374";  // "tuz-16-bayt-test"
// 24 digits make 12 bytes, the nonce length that unwrapping requires.
constexpr std::string_view kNonceHex = "000102030405060708090a0b";
// 96 digits make 48 bytes: the first line is the 32-byte encrypted key and the second the 16-byte
// tag.
constexpr std::string_view kWrappedHex =
    "c596985fbad0d93f24dd0dddefde3ad3dfa8728da8c35e6f17b8b57e171c8754"
    "d51a57bf311a687677f11c7a06616052";

// Puts the values into the JSON as they are, without escaping, so they must not contain quotes or
// backslashes. The compact layout differs from the indented one the program writes, and both must
// be readable.
std::string record_text(std::string_view salt, std::string_view nonce, std::string_view wrapped) {
  return "{\"mode\":\"password\",\"salt\":\"" + std::string(salt) + "\",\"nonce\":\"" +
         std::string(nonce) + "\",\"wrapped\":\"" + std::string(wrapped) + "\"}";
}

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char may hold.
std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Every test starts with its own folder and a password containing letters outside ASCII. It is the
// password the fixed record was made with, so the constants above fit it.
class PasswordWrap : public ::testing::Test {
 protected:
  // Looks at the credential entry directly. An empty optional means the entry is gone, while an
  // error means the store could not say, and the tests below need that difference.
  Result<std::optional<Secret>> stored() {
    auto entry = store_.open_entry(kCredentialService, kVaultKeyUser);
    if (!entry) return entry.error();
    return store_.get_secret(*entry);
  }

  testing::TempDir dir_;
  // Built from dir_, so dir_ must stay declared before it.
  const std::filesystem::path record_ = dir_.path() / "vault.key.json";
  const Secret password_ = Secret::copy_of("parola-örneği");
  FaultyCredentialStore store_{platform_credential_store()};
};

TEST_F(PasswordWrap, UnwrapsARecordMadeByIndependentTools) {
  // The second record holds the same bytes in upper-case digits, which must unwrap to the same
  // key.
  for (const auto& text : {record_text(kSaltHex, kNonceHex, kWrappedHex),
                           record_text(upper(kSaltHex), upper(kNonceHex), upper(kWrappedHex))}) {
    SCOPED_TRACE(text);
    testing::write_file(record_, text);
    auto key = unwrap_key_with_password(record_, password_);
    ASSERT_TRUE(key.has_value()) << key.error().text();
    EXPECT_TRUE(secret_is_hex(*key, kVaultKeyHex));
  }
}

TEST_F(PasswordWrap, AlteredRecordOrWrongPasswordIsWrongKey) {
  std::string flipped_tag(kWrappedHex);
  // Picks a digit that surely differs from the present one. Here the last digit is 2, so it
  // becomes 0.
  flipped_tag.back() = flipped_tag.back() == '0' ? '1' : '0';
  std::string flipped_ciphertext(kWrappedHex);
  // The first digit changes from c to d, a difference of a single bit, which the tag must still
  // catch.
  flipped_ciphertext[0] = 'd';
  struct Case {
    const char* label;
    std::string record;
    std::string_view password;
  };
  // The first password differs only in using plain Latin letters, so similar letters are not
  // treated as equal. The last two records are cut to 16 bytes, a tag with nothing in front of it,
  // and to 15 bytes, too few even for a tag. All cases give the same error, so the answer does not
  // tell a wrong password from a damaged record.
  const Case cases[] = {
      {"wrong password", record_text(kSaltHex, kNonceHex, kWrappedHex), "parola-ornegi"},
      {"empty password", record_text(kSaltHex, kNonceHex, kWrappedHex), ""},
      {"tag altered", record_text(kSaltHex, kNonceHex, flipped_tag), "parola-örneği"},
      {"ciphertext altered", record_text(kSaltHex, kNonceHex, flipped_ciphertext), "parola-örneği"},
      {"tag only, no ciphertext", record_text(kSaltHex, kNonceHex, kWrappedHex.substr(64)),
       "parola-örneği"},
      {"fewer than 16 bytes", record_text(kSaltHex, kNonceHex, kWrappedHex.substr(0, 30)),
       "parola-örneği"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::write_file(record_, c.record);
    auto key = unwrap_key_with_password(record_, Secret::copy_of(c.password));
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error(), AppError::wrong_key());
  }
}

TEST_F(PasswordWrap, UnwrapChecksTheRecordInOrder) {
  struct Case {
    const char* label;
    std::optional<std::string> record;  // nullopt: no file
    std::optional<AppError> error;      // nullopt: Other with the JSON reader's description
  };
  // Rows with two faults pin down which is reported: a salt that is not hexadecimal comes before a
  // bad nonce, and a 7-byte salt before an 11-byte nonce. A nonce of the wrong length, such as 11
  // or 13 bytes instead of 12, gets the same message as one that cannot be decoded.
  const Case cases[] = {
      {"no record", std::nullopt, AppError::vault_missing()},
      {"keychain record", R"({"mode":"keychain"})", AppError::other("kasa parola kipinde değil")},
      {"no wrapped", R"({"mode":"password","salt":"00","nonce":"00"})",
       AppError::other("anahtar kaydı eksik")},
      {"null salt", R"({"mode":"password","salt":null,"nonce":"00","wrapped":"00"})",
       AppError::other("anahtar kaydı eksik")},
      {"salt not hex, nonce not hex", record_text("zz", "0", kWrappedHex),
       AppError::other("bozuk tuz")},
      {"nonce of odd length", record_text(kSaltHex, "000", kWrappedHex),
       AppError::other("bozuk nonce")},
      {"wrapped not hex", record_text(kSaltHex, kNonceHex, "xyz0"),
       AppError::other("bozuk anahtar")},
      {"salt of 7 bytes", record_text("00112233445566", kNonceHex, kWrappedHex),
       AppError::other("parola türetilemedi: salt is too short")},
      {"salt of 7 bytes and nonce of 11: the salt fails first",
       record_text("00112233445566", "000102030405060708090a", kWrappedHex),
       AppError::other("parola türetilemedi: salt is too short")},
      {"nonce of 11 bytes", record_text(kSaltHex, "000102030405060708090a", kWrappedHex),
       AppError::other("bozuk nonce")},
      {"nonce of 13 bytes", record_text(kSaltHex, "000102030405060708090a0b0c", kWrappedHex),
       AppError::other("bozuk nonce")},
      {"not JSON", "{\"mode\":", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes the record of the turn before, so a case without a record really runs with no file
    // there.
    std::filesystem::remove(record_);
    if (c.record) testing::write_file(record_, *c.record);
    auto key = unwrap_key_with_password(record_, password_);
    ASSERT_FALSE(key.has_value());
    if (c.error) {
      EXPECT_EQ(key.error(), *c.error);
    } else {
      EXPECT_EQ(key.error().kind(), AppError::Kind::Other);
      // Only a part of the text is checked, because the rest is the JSON library's own wording.
      EXPECT_NE(key.error().text().find("parse error"), std::string::npos);
    }
  }
}

TEST_F(PasswordWrap, WrapReplacesTheKeychainEntryWithAPasswordRecord) {
  const Secret key = Secret::copy_of(*hex_decode(kVaultKeyHex));
  // Storing first puts a real entry and a keychain record in place, so the wrap has something to
  // delete and to replace.
  ASSERT_TRUE(store_key_in_keychain(store_, record_, key).has_value());

  ASSERT_TRUE(wrap_key_with_password(store_, record_, key, password_).has_value());
  auto left = stored();
  ASSERT_TRUE(left.has_value());
  EXPECT_FALSE(left->has_value()) << "the credential entry is deleted";
  const std::string first = testing::read_file_text(record_);
  // The digit counts fix the sizes: 32 for a 16-byte salt, 24 for a 12-byte nonce and 96 for the
  // 32-byte key with its 16-byte tag. The whole text must match, so extra fields or a final
  // newline would fail.
  const std::regex form(
      "\\{\n"
      "  \"mode\": \"password\",\n"
      "  \"salt\": \"([0-9a-f]{32})\",\n"
      "  \"nonce\": \"([0-9a-f]{24})\",\n"
      "  \"wrapped\": \"([0-9a-f]{96})\"\n"
      "\\}");
  // The match keeps positions inside the string it searched. The text must therefore remain a
  // named, unchanged variable until the comparison with the second record.
  std::smatch first_parts;
  ASSERT_TRUE(std::regex_match(first, first_parts, form)) << first;
  auto unwrapped = unwrap_key_with_password(record_, password_);
  ASSERT_TRUE(unwrapped.has_value()) << unwrapped.error().text();
  EXPECT_TRUE(secret_is_hex(*unwrapped, kVaultKeyHex));

  // A second wrap under the same password makes a new salt, nonce and wrapped key.
  ASSERT_TRUE(wrap_key_with_password(store_, record_, key, password_).has_value());
  const std::string second = testing::read_file_text(record_);
  std::smatch second_parts;
  ASSERT_TRUE(std::regex_match(second, second_parts, form)) << second;
  // Group 0 is the whole match, so the three values are groups 1 to 3. Each must differ, since
  // using a nonce twice under one key breaks AES-GCM.
  for (int part = 1; part <= 3; ++part) EXPECT_NE(first_parts[part], second_parts[part]);
  unwrapped = unwrap_key_with_password(record_, password_);
  ASSERT_TRUE(unwrapped.has_value());
  EXPECT_TRUE(secret_is_hex(*unwrapped, kVaultKeyHex));
  // Puts the first record back. It still opens with the password, because a record carries its own
  // salt and nonce and does not depend on later wraps.
  testing::write_file(record_, first);
  unwrapped = unwrap_key_with_password(record_, password_);
  ASSERT_TRUE(unwrapped.has_value());
  EXPECT_TRUE(secret_is_hex(*unwrapped, kVaultKeyHex));

  // The empty text is a password like any other.
  ASSERT_TRUE(wrap_key_with_password(store_, record_, key, Secret()).has_value());
  unwrapped = unwrap_key_with_password(record_, Secret());
  ASSERT_TRUE(unwrapped.has_value());
  EXPECT_TRUE(secret_is_hex(*unwrapped, kVaultKeyHex));
}

// Regression: a failed delete of the credential entry was ignored, leaving the key in the store
// under a password-mode record, so the start-up unlock opened the vault without the password.
TEST_F(PasswordWrap, KeepsThePreviousRecordUnlessTheEntryIsShownGone) {
  // One way for the delete to fail or stay unproven. With skip set, the call reports success
  // without taking effect, and the fault field is not used.
  struct Case {
    const char* label;
    Call call;
    bool skip;
    AppError fault;
    AppError expected;
  };
  const AppError unreachable = credential_store_errors::no_access("bus gone");
  const AppError refused = credential_store_errors::platform_failure("refused");
  // The third case shows why a reported success is not enough: the entry is looked up again, and
  // finding it is an error of its own. In the fourth the delete may have worked, but as that
  // cannot be confirmed, the wrap is refused too.
  const Case cases[] = {
      {"delete fails", Call::Delete, false, refused, refused},
      {"store unreachable", Call::Delete, false, unreachable, unreachable},
      {"delete leaves the entry", Call::Delete, true, refused,
       AppError::keychain("anahtar zincirindeki anahtar silinemedi")},
      {"entry cannot be read after the delete", Call::Get, false, refused, refused},
      {"entry cannot be opened", Call::Open, false, unreachable, unreachable},
  };
  const Secret key = Secret::copy_of(*hex_decode(kVaultKeyHex));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Stored anew in each turn, because an earlier case may have deleted the entry before it
    // failed.
    ASSERT_TRUE(store_key_in_keychain(store_, record_, key).has_value());
    const std::string before = testing::read_file_text(record_);
    if (c.skip) {
      store_.skip(c.call);
    } else {
      store_.fail(c.call, c.fault);
    }
    auto wrapped = wrap_key_with_password(store_, record_, key, password_);
    // Without this, the fault would still be active when the next turn stores the key.
    store_.heal();
    ASSERT_FALSE(wrapped.has_value());
    EXPECT_EQ(wrapped.error(), c.expected);
    EXPECT_EQ(testing::read_file_text(record_), before) << "the keychain record stays";
  }
}

// A key the store does not hold (a new one, or one under a password record already) is wrapped
// where the store cannot be reached: only the delete of a stale entry is tried.
TEST_F(PasswordWrap, KeysKnownToBeOutsideTheStoreNeedNoReachableStore) {
  const Secret key = Secret::copy_of(*hex_decode(kVaultKeyHex));
  const AppError unreachable = credential_store_errors::no_access("bus gone");
  // All four calls fail, so the wrap below can succeed only if it ignores every answer from the
  // store.
  for (Call call : {Call::Open, Call::Set, Call::Get, Call::Delete}) store_.fail(call, unreachable);

  ASSERT_TRUE(
      wrap_key_with_password(store_, record_, key, password_, KeychainCopy::NotHeld).has_value());
  // The attempt to open is counted although it failed. Exactly one shows that the delete was tried
  // and that no further look at the entry followed.
  EXPECT_EQ(store_.opened().size(), 1u) << "the delete was tried";
  store_.heal();
  // This time opening works and the calls after it fail, so the delete itself is reached and
  // refused.
  for (Call call : {Call::Set, Call::Get, Call::Delete}) store_.fail(call, unreachable);
  ASSERT_TRUE(wrap_key_with_password(store_, record_, key, Secret::copy_of("ikinci parola"),
                                     KeychainCopy::NotHeld)
                  .has_value())
      << "a refused delete is ignored as well";
  auto unwrapped = unwrap_key_with_password(record_, Secret::copy_of("ikinci parola"));
  ASSERT_TRUE(unwrapped.has_value());
  EXPECT_TRUE(secret_is_hex(*unwrapped, kVaultKeyHex));

  // Where the store may hold the key, an unreachable store still refuses the wrap.
  const std::string before = testing::read_file_text(record_);
  // Same store and same faults as before. Only the last argument differs, and it makes the failed
  // delete count, with the record left as it was.
  auto refused = wrap_key_with_password(store_, record_, key, password_, KeychainCopy::Possible);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), unreachable);
  EXPECT_EQ(testing::read_file_text(record_), before);

  // Once the store answers, the delete takes a stale entry that is there.
  store_.heal();
  // The entry is planted through a different record path, so the password record at record_ is not
  // overwritten by a keychain one.
  ASSERT_TRUE(store_key_in_keychain(store_, dir_.path() / "other.json", key).has_value());
  ASSERT_TRUE(
      wrap_key_with_password(store_, record_, key, password_, KeychainCopy::NotHeld).has_value());
  auto left = stored();
  ASSERT_TRUE(left.has_value());
  EXPECT_FALSE(left->has_value());
}

TEST_F(PasswordWrap, RecordThatCannotBeWrittenIsIoAfterTheEntryIsGone) {
  const Secret key = Secret::copy_of(*hex_decode(kVaultKeyHex));
  ASSERT_TRUE(store_key_in_keychain(store_, record_, key).has_value());
  // An ordinary file where a folder is needed makes the record impossible to write, while the
  // store works normally.
  testing::write_file(dir_.path() / "not-a-folder", "x");
  auto wrapped = wrap_key_with_password(store_, dir_.path() / "not-a-folder" / "vault.key.json",
                                        key, password_);
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error().kind(), AppError::Kind::Io);
  // The entry is deleted before the record is written and is not put back when the write fails.
  // Until a record is written, the store no longer holds a copy of the key.
  auto left = stored();
  ASSERT_TRUE(left.has_value());
  EXPECT_FALSE(left->has_value());
}

}  // namespace
}  // namespace mirvak
