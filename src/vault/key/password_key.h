#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

// The cost of one Argon2id derivation (RFC 9106, version 0x13).
struct Argon2idCost {
  std::uint32_t memory_kib;
  std::uint32_t passes;
  std::uint32_t lanes;
};

// The cost of the password key: 19456 KiB, 2 passes, 1 lane.
inline constexpr Argon2idCost kPasswordKeyCost{19456, 2, 1};

// Argon2id of `password` and `salt`, with an optional `secret` and `associated` data, giving
// `output_bytes` bytes. Fails (Other) with Argon2's message, first letter in lower case
// ("salt is too short" for a salt under 8 bytes); the output is wiped on failure.
Result<Secret> argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::span<const std::uint8_t> secret,
                        std::span<const std::uint8_t> associated, Argon2idCost cost,
                        std::size_t output_bytes);

// The 32-byte key-encryption key of a password (its UTF-8 bytes exactly as given; the empty
// text is a valid password) and a salt, at kPasswordKeyCost without secret or associated data.
// Fails with Other "parola türetilemedi: {}" holding Argon2's message.
Result<Secret> password_key(const Secret& password, std::span<const std::uint8_t> salt);

}  // namespace mirvak
