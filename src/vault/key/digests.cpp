/*
 * Wraps OpenSSL's one-shot digest and MAC calls, turning their status codes into a Result around a
 * fixed 32-byte array, and adds the comparison meant for such values.
 */
#include "vault/key/digests.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "vault/key/openssl_error.h"

namespace mirvak {

Result<Sha256> sha256(std::span<const std::uint8_t> bytes) {
  Sha256 digest{};
  unsigned int size = 0;
  // The reported size must also be 32, so a partly filled array is never returned as a digest.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    return AppError::other(take_openssl_error_text());
  }
  return digest;
}

Result<Sha256> hmac_sha256(const Secret& key, std::span<const std::uint8_t> message) {
  Sha256 mac{};
  unsigned int size = 0;
  const auto key_bytes = key.expose();
  if (HMAC(EVP_sha256(), key_bytes.data(), static_cast<int>(key_bytes.size()), message.data(),
           message.size(), mac.data(), &size) == nullptr ||
      size != mac.size()) {
    return AppError::other(take_openssl_error_text());
  }
  return mac;
}

bool same_bytes_in_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Lengths go first: CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace mirvak
