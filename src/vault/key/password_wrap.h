#pragma once

#include <filesystem>

#include "base/result.h"
#include "platform/credential_store.h"
#include "platform/secret.h"

namespace mirvak {

// What the credential store may hold of a key about to be wrapped, which decides what is done
// with the credential entry.
enum class KeychainCopy {
  // The store holds no copy of this key: a key made just now, or one under a password-mode
  // record already. An entry there can only be stale (an earlier vault's): it is deleted and
  // every failure of that is ignored, so a store that cannot be reached blocks nothing.
  NotHeld,
  // The store may hold the key (keychain mode, or no record): the entry must be shown gone.
  Possible,
};

// Wraps the 32-byte `key` under `password` (a new random salt and nonce each time: Argon2id
// key-encryption key, AES-256-GCM), deals with the credential entry as `copy` says, and writes
// the password-mode record at `record_path`. The key-encryption key is wiped on every path.
// Errors: Other "parola türetilemedi: {}", "şifreleme başlatılamadı: {}" or
// "anahtar sarmalanamadı"; with KeychainCopy::Possible, Keychain when the credential entry
// cannot be shown to be gone (the store's text, or "anahtar zincirindeki anahtar silinemedi"
// when it is still there), so the key is never left in the store under a password-mode record;
// Io when the record cannot be written. On every failure the previous record is unchanged.
// REQUIRES: key.size() == 32.
Result<void> wrap_key_with_password(CredentialStore& store,
                                    const std::filesystem::path& record_path, const Secret& key,
                                    const Secret& password,
                                    KeychainCopy copy = KeychainCopy::Possible);

// The 32-byte key of the password-mode record at `record_path`. Errors, checked in this order:
// the record's read errors; VaultMissing without a record; Other "kasa parola kipinde değil" for
// a keychain record, "anahtar kaydı eksik" when salt, nonce or wrapped is missing, "bozuk tuz",
// "bozuk nonce" or "bozuk anahtar" for a text that is not hexadecimal; "parola türetilemedi: {}"
// (a salt under 8 bytes among others); "bozuk nonce" for a nonce other than 12 bytes; WrongKey
// for a wrong password or an altered record. Writes nothing.
Result<Secret> unwrap_key_with_password(const std::filesystem::path& record_path,
                                        const Secret& password);

}  // namespace mirvak
