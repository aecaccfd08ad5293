#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/credential_store.h"
#include "platform/secret.h"

namespace mirvak {

// The credential entry of the vault key (under kCredentialService): the key as 64 lower-case
// hexadecimal characters. The sign-in's "session-token" entry beside it is never touched here.
inline constexpr std::string_view kVaultKeyUser = "vault-key";

// Puts the 32-byte `key` into the credential entry, reads it back through a new handle, and
// then writes the keychain-mode record at `record_path`.
// Fails with the store's Keychain error when the entry cannot be opened or set; with Keychain
// "anahtar yazıldı ama geri okunamadı; bu sistemde kalıcı anahtar deposu yok" when the read-back
// fails or differs (the record is then not written, and whatever the store kept stays there);
// with Io when the record cannot be written (the key stays in the store).
// REQUIRES: key.size() == 32.
Result<void> store_key_in_keychain(CredentialStore& store, const std::filesystem::path& record_path,
                                   const Secret& key);

// The 32-byte key held by the credential entry. Keychain with the store's text when the store
// fails or holds no entry ("No matching entry found in secure storage"); WrongKey when the entry
// is not 64 hexadecimal digits (either case). Does not look at the key record.
Result<Secret> read_key_from_keychain(CredentialStore& store);

}  // namespace mirvak
