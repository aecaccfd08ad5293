/*
 * Seals the vault key under a password into the key record, and opens it again. Wrapping derives a
 * key-encryption key from the password and a random salt, encrypts the vault key with it, settles
 * the credential entry and writes the record last. Unwrapping takes salt, nonce and ciphertext
 * from that record, repeats the derivation and lets the cipher's tag check decide whether the
 * password was right. No password hash is stored, so a wrong password shows up only as a failed
 * decryption.
 */
#include "vault/key/password_wrap.h"

#include <array>
#include <cassert>

#include "base/hex.h"
#include "platform/random.h"
#include "vault/key/aes_gcm.h"
#include "vault/key/key_record.h"
#include "vault/key/keychain_key.h"
#include "vault/key/password_key.h"

namespace mirvak {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

// Deletes the vault key's credential entry and proves it is gone by reading it back: a password
// record beside a live entry would let the start-up unlock open the vault without the password.
Result<void> remove_keychain_copy(CredentialStore& store) {
  auto entry = store.open_entry(kCredentialService, kVaultKeyUser);
  if (!entry) return entry.error();
  if (auto deleted = store.delete_entry(*entry); !deleted) return deleted.error();
  auto left = store.get_secret(*entry);
  if (!left) return left.error();
  // A delete that reported success is not enough: a value that can still be read stops the
  // wrapping before any record is written.
  if (*left) return AppError::keychain("anahtar zincirindeki anahtar silinemedi");
  return ok();
}

}  // namespace

Result<void> wrap_key_with_password(CredentialStore& store,
                                    const std::filesystem::path& record_path, const Secret& key,
                                    const Secret& password, KeychainCopy copy) {
  assert(key.size() == kKeyBytes);
  std::array<std::uint8_t, kSaltBytes> salt{};
  std::array<std::uint8_t, kGcmNonceBytes> nonce{};
  if (auto filled = fill_random(salt); !filled) return filled.error();
  if (auto filled = fill_random(nonce); !filled) return filled.error();

  // Declared outside the block because it is all that may outlive it: the key-encryption key and
  // the cipher are gone before the store or the disk is touched.
  std::vector<std::uint8_t> wrapped;
  {
    auto key_encryption_key = password_key(password, salt);
    if (!key_encryption_key) return key_encryption_key.error();
    // The cipher takes the key-encryption key over and wipes it when this scope ends.
    auto cipher = AesGcm::with_key(std::move(*key_encryption_key));
    if (!cipher) return cipher.error();
    auto sealed = cipher->seal(nonce, key.expose());
    if (!sealed) return AppError::other("anahtar sarmalanamadı");
    wrapped = std::move(*sealed);
  }

  // Sealing is finished by now, so a failed derivation or encryption has left both the entry and
  // the record as they were. The entry is dealt with before the record is written, which keeps a
  // password record from appearing while removal is still unproved.
  if (copy == KeychainCopy::Possible) {
    if (auto removed = remove_keychain_copy(store); !removed) return removed.error();
  } else if (auto entry = store.open_entry(kCredentialService, kVaultKeyUser)) {
    (void)store.delete_entry(*entry);  // ignored: see KeychainCopy::NotHeld
  }
  return write_key_record(record_path, KeyRecord{.mode = KeyMode::Password,
                                                 .salt = hex_encode(salt),
                                                 .nonce = hex_encode(nonce),
                                                 .wrapped = hex_encode(wrapped)});
}

Result<Secret> unwrap_key_with_password(const std::filesystem::path& record_path,
                                        const Secret& password) {
  auto read = read_key_record(record_path);
  if (!read) return read.error();
  if (!*read) return AppError::vault_missing();
  const KeyRecord& record = **read;
  if (record.mode == KeyMode::Keychain) return AppError::other("kasa parola kipinde değil");
  // The parser accepts a password record without these members, so their presence has to be
  // checked before they are dereferenced.
  if (!record.salt || !record.nonce || !record.wrapped) {
    return AppError::other("anahtar kaydı eksik");
  }
  const auto salt = hex_decode(*record.salt);
  if (!salt) return AppError::other("bozuk tuz");
  const auto nonce = hex_decode(*record.nonce);
  if (!nonce) return AppError::other("bozuk nonce");
  const auto wrapped = hex_decode(*record.wrapped);
  if (!wrapped) return AppError::other("bozuk anahtar");

  auto key_encryption_key = password_key(password, *salt);
  if (!key_encryption_key) return key_encryption_key.error();
  auto cipher = AesGcm::with_key(std::move(*key_encryption_key));
  if (!cipher) return cipher.error();
  // Must come before the fixed-size span below, which takes 12 bytes from the buffer whatever its
  // length. A text of 22 hexadecimal digits decodes to 11 bytes and ends here.
  if (nonce->size() != kGcmNonceBytes) return AppError::other("bozuk nonce");
  auto key = cipher->open(
      std::span<const std::uint8_t, kGcmNonceBytes>(nonce->data(), kGcmNonceBytes), *wrapped);
  if (!key) return key.error();
  // The tag proves the content is unaltered but says nothing of its length, so a plaintext other
  // than 32 bytes is refused as a key.
  if (key->size() != kKeyBytes) return AppError::wrong_key();
  return key;
}

}  // namespace mirvak
