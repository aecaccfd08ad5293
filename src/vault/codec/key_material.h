#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/secret.h"
#include "vault/codec/page_format.h"

namespace mirvak::codec {

// The 32 key bytes of a key pragma's value written as x'<64 hex digits>' (either case).
// nullopt for every other form; nothing of the text is kept.
std::optional<Secret> parse_raw_key(std::string_view value);

// The page HMAC key of a file: PBKDF2-HMAC-SHA512(key, salt XOR 0x3a, 2 iterations, 32 bytes).
Result<Secret> derive_hmac_key(const Secret& key, std::span<const std::uint8_t, kSaltBytes> salt);

}  // namespace mirvak::codec
