/*
 * Turns a recovery phrase into the 32-byte vault key in two steps: PBKDF2 stretches the phrase
 * text into a 64-byte seed, then HKDF condenses that seed into the key. derive_vault_key chains
 * the two and passes on the first failure. OpenSSL writes both results straight into Secret
 * buffers. The constants here and kVaultKeyInfo all feed the output, so changing one gives a
 * different key for the same phrase.
 */
#include "vault/key/vault_key_derivation.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <array>
#include <memory>

#include "vault/key/openssl_error.h"

namespace mirvak {
namespace {

constexpr std::string_view kSeedSalt = "mnemonic";
constexpr int kSeedIterations = 2048;
constexpr std::size_t kSeedBytes = 64;
constexpr std::size_t kVaultKeyBytes = 32;

// Overloads for both handle types let one deleter serve either unique_ptr, so the early returns
// below free whatever was already created.
struct KdfFree {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

}  // namespace

Result<Secret> bip39_seed(const Mnemonic& mnemonic) {
  const std::string_view phrase = mnemonic.text().expose_text();
  Secret seed(kSeedBytes);
  if (PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()),
                        reinterpret_cast<const unsigned char*>(kSeedSalt.data()),
                        static_cast<int>(kSeedSalt.size()), kSeedIterations, EVP_sha512(),
                        static_cast<int>(seed.size()), seed.expose().data()) != 1) {
    return AppError::other(take_openssl_error_text());
  }
  return seed;
}

Result<Secret> vault_key_from_seed(const Secret& seed) {
  std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  if (!kdf) return AppError::other(take_openssl_error_text());
  std::unique_ptr<EVP_KDF_CTX, KdfFree> context(EVP_KDF_CTX_new(kdf.get()));
  if (!context) return AppError::other(take_openssl_error_text());

  // RFC 5869 without a salt means HashLen zero bytes; spelled out rather than left to a default.
  std::array<unsigned char, 32> zero_salt{};
  char digest[] = "SHA256";
  // These entries hold pointers, not copies: digest, zero_salt and the seed must stay alive until
  // EVP_KDF_derive returns. The digest length of 0 makes OpenSSL measure the string itself.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(
          OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(seed.expose().data()), seed.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, zero_salt.data(), zero_salt.size()),
      OSSL_PARAM_construct_octet_string(
          OSSL_KDF_PARAM_INFO, const_cast<char*>(kVaultKeyInfo.data()), kVaultKeyInfo.size()),
      OSSL_PARAM_construct_end(),
  };
  Secret key(kVaultKeyBytes);
  // The size of `key` decides how many bytes HKDF produces, here 32.
  if (EVP_KDF_derive(context.get(), key.expose().data(), key.size(), params) != 1) {
    return AppError::other(take_openssl_error_text());
  }
  return key;
}

Result<Secret> derive_vault_key(const Mnemonic& mnemonic) {
  // The seed is a Secret: it is wiped when this scope ends, whichever way it ends.
  auto seed = bip39_seed(mnemonic);
  if (!seed) return seed.error();
  return vault_key_from_seed(*seed);
}

}  // namespace mirvak
