/*
 * Keeps the vault key in the credential store as hexadecimal text and reads it back from there.
 * Storing goes through entry, read-back check and record in that order, so a keychain record is
 * written only after the store has proved that it returns the key. The text forms of the key stay
 * inside Secret buffers throughout.
 */
#include "vault/key/keychain_key.h"

#include <cassert>

#include "base/hex.h"
#include "vault/key/key_record.h"

namespace mirvak {
namespace {

constexpr std::size_t kKeyBytes = 32;

std::span<char> as_chars(Secret& secret) {
  return {reinterpret_cast<char*>(secret.expose().data()), secret.size()};
}

}  // namespace

Result<void> store_key_in_keychain(CredentialStore& store, const std::filesystem::path& record_path,
                                   const Secret& key) {
  assert(key.size() == kKeyBytes);
  // Two characters per byte: 32 bytes give 64.
  Secret written(key.size() * 2);
  hex_encode_into(key.expose(), as_chars(written));
  {
    auto entry = store.open_entry(kCredentialService, kVaultKeyUser);
    if (!entry) return entry.error();
    if (auto set = store.set_secret(*entry, written); !set) return set.error();
  }
  // A fresh handle, so that the check reads what the store kept rather than what a handle cached.
  auto entry = store.open_entry(kCredentialService, kVaultKeyUser);
  if (!entry) return entry.error();
  auto read_back = store.get_secret(*entry);
  // A failed read, an absent entry and a different text all count as not stored.
  if (!read_back || !*read_back || !(*read_back)->equals(written)) {
    return AppError::keychain(
        "anahtar yazıldı ama geri okunamadı; bu sistemde kalıcı anahtar deposu yok");
  }
  return write_key_record(
      record_path, KeyRecord{.mode = KeyMode::Keychain, .salt = {}, .nonce = {}, .wrapped = {}});
}

Result<Secret> read_key_from_keychain(CredentialStore& store) {
  auto entry = store.open_entry(kCredentialService, kVaultKeyUser);
  if (!entry) return entry.error();
  auto stored = store.get_secret(*entry);
  if (!stored) return stored.error();
  if (!*stored) return credential_store_errors::no_entry();
  Secret key(kKeyBytes);
  // Decodes straight into the 32-byte Secret, with no plain buffer between.
  if (!hex_decode_into((*stored)->expose_text(), key.expose())) return AppError::wrong_key();
  return key;
}

}  // namespace mirvak
