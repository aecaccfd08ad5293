/*
 * Produces the vault key from a recovery phrase, either a freshly generated one or one typed by
 * the user. Both ways build a Mnemonic and pass it to derive_vault_key, so a new phrase typed back
 * later goes through the same derivation.
 */
#include "vault/key/recovery_key.h"

#include "platform/random.h"
#include "vault/key/recovery_phrase.h"
#include "vault/key/vault_key_derivation.h"

namespace mirvak {
namespace {

constexpr std::size_t kNewEntropyBytes = 16;  // 128 bits: a 12-word phrase

}  // namespace

Result<NewRecoveryKey> new_recovery_key() {
  Secret entropy(kNewEntropyBytes);
  if (auto filled = fill_random(entropy.expose()); !filled) return filled.error();
  auto mnemonic = mnemonic_from_entropy(entropy.expose());
  entropy = Secret();  // wiped as soon as the phrase holds it
  if (!mnemonic) return AppError::other("kurtarma ifadesi üretilemedi: " + mnemonic.error().text());
  auto key = derive_vault_key(*mnemonic);
  if (!key) return key.error();
  // The phrase gets a Secret of its own, since `mnemonic` ends with this function.
  return NewRecoveryKey{std::move(*key), Secret::copy_of(mnemonic->text().expose())};
}

Result<Secret> key_from_recovery_phrase(const Secret& typed) {
  auto mnemonic = parse_mnemonic(typed.expose_text());
  if (!mnemonic) return mnemonic.error();
  return derive_vault_key(*mnemonic);
}

}  // namespace mirvak
