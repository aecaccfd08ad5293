#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

inline constexpr std::size_t kSha256Bytes = 32;
using Sha256 = std::array<std::uint8_t, kSha256Bytes>;

// The SHA-256 digest of `bytes`. Other with OpenSSL's text when OpenSSL fails.
Result<Sha256> sha256(std::span<const std::uint8_t> bytes);

// HMAC-SHA256 of `message` under `key`. Other with OpenSSL's text when OpenSSL fails.
Result<Sha256> hmac_sha256(const Secret& key, std::span<const std::uint8_t> message);

// Whether `a` and `b` hold the same bytes, in a time that depends only on their length: for
// tags and digests.
bool same_bytes_in_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace mirvak
