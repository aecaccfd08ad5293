#include "vault/codec/key_material.h"

#include <openssl/evp.h>

#include <array>

#include "base/hex.h"

namespace mirvak::codec {
namespace {

constexpr std::uint8_t kHmacSaltMask = 0x3a;
constexpr int kHmacKeyIterations = 2;

}  // namespace

std::optional<Secret> parse_raw_key(std::string_view value) {
  constexpr std::size_t kHexDigits = 2 * kKeyBytes;
  // The three extra characters are the x and two quotes, so valid text is 67 characters long;
  // checking this first keeps the indexing below in range.
  if (value.size() != kHexDigits + 3) return std::nullopt;
  if ((value[0] != 'x' && value[0] != 'X') || value[1] != '\'' || value.back() != '\'') {
    return std::nullopt;
  }
  Secret key(kKeyBytes);
  if (!hex_decode_into(value.substr(2, kHexDigits), key.expose())) return std::nullopt;
  return key;
}

Result<Secret> derive_hmac_key(const Secret& key, std::span<const std::uint8_t, kSaltBytes> salt) {
  std::array<std::uint8_t, kSaltBytes> hmac_salt;
  for (int i = 0; i < kSaltBytes; ++i) hmac_salt[i] = salt[i] ^ kHmacSaltMask;
  Secret hmac_key(kKeyBytes);
  const auto key_bytes = key.expose();
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(key_bytes.data()),
                        static_cast<int>(key_bytes.size()), hmac_salt.data(), kSaltBytes,
                        kHmacKeyIterations, EVP_sha512(), kKeyBytes,
                        hmac_key.expose().data()) != 1) {
    return AppError::database("the page HMAC key could not be derived");
  }
  return hmac_key;
}

}  // namespace mirvak::codec
