#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

// The secrets of one browser sign-in attempt (PKCE with S256, and a state that must come back
// unchanged). Move-only; the verifier is wiped when the pair is released.
struct PkcePair {
  Secret verifier;        // 43 base64url characters of 32 random bytes
  std::string challenge;  // 43 base64url characters of SHA-256 over the verifier
  std::string state;      // 32 base64url characters of 24 random bytes
};

// `byte_count` random bytes as unpadded base64url text. Other when the random source fails.
Result<Secret> random_url_token(std::size_t byte_count);

// Unpadded base64url of SHA-256 over the verifier's characters: always 43 characters.
std::string pkce_challenge(std::string_view verifier);

// A fresh verifier, its challenge, then a fresh state.
Result<PkcePair> pkce_pair();

}  // namespace mirvak
