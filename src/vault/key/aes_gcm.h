#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

inline constexpr std::size_t kGcmNonceBytes = 12;
inline constexpr std::size_t kGcmTagBytes = 16;

// AES-256-GCM under one key, without associated data. Sealed bytes are the ciphertext followed
// by the 16-byte tag. Each nonce must be used once per key.
class AesGcm {
 public:
  // Takes the 32-byte key (wiped with this object). Other "şifreleme başlatılamadı: {}" holding
  // the cipher's message when the cipher cannot be set up with it.
  static Result<AesGcm> with_key(Secret key);

  // The sealed bytes of `plaintext`. Other with OpenSSL's text on failure.
  Result<std::vector<std::uint8_t>> seal(std::span<const std::uint8_t, kGcmNonceBytes> nonce,
                                         std::span<const std::uint8_t> plaintext) const;

  // The plaintext of `sealed`. WrongKey when the tag does not verify (another key, altered
  // bytes, or fewer than 16 bytes); no plaintext is released then.
  Result<Secret> open(std::span<const std::uint8_t, kGcmNonceBytes> nonce,
                      std::span<const std::uint8_t> sealed) const;

 private:
  explicit AesGcm(Secret key) : key_(std::move(key)) {}

  Secret key_;
};

}  // namespace mirvak
