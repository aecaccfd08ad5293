#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/secret.h"
#include "vault/key/recovery_phrase.h"

namespace mirvak {

// The HKDF info that binds a seed to this use: the vault key.
inline constexpr std::string_view kVaultKeyInfo = "mirvak-kasa-vault-key-v1";

// The BIP-39 seed of `mnemonic` with an empty passphrase: PBKDF2-HMAC-SHA512 over the phrase
// text, salt "mnemonic", 2048 iterations, 64 bytes.
Result<Secret> bip39_seed(const Mnemonic& mnemonic);

// The 32-byte vault key of a 64-byte seed: HKDF-SHA256 (RFC 5869) without salt, info
// kVaultKeyInfo.
Result<Secret> vault_key_from_seed(const Secret& seed);

// The vault key of a phrase: the two steps above; the seed is wiped on every path. Fails
// (Other, with OpenSSL's text) only when OpenSSL itself fails.
Result<Secret> derive_vault_key(const Mnemonic& mnemonic);

}  // namespace mirvak
