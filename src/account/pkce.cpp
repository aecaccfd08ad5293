/*
 * Makes the random secrets of a sign-in attempt and the hash derived from them. pkce_pair draws
 * verifier and state separately through random_url_token; a failing random source ends it with
 * that error and no partial pair.
 */
#include "account/pkce.h"

#include <openssl/sha.h>

#include <array>

#include "base/base64url.h"
#include "platform/random.h"

namespace mirvak {

Result<Secret> random_url_token(std::size_t byte_count) {
  Secret bytes(byte_count);
  if (auto filled = fill_random(bytes.expose()); !filled) return filled.error();
  Secret text(base64url_length(byte_count));
  // A view of the Secret's own storage, so the encoder writes there without a plain string in
  // between.
  const auto out = text.expose();
  base64url_encode_into(bytes.expose(), std::span(reinterpret_cast<char*>(out.data()), out.size()));
  return text;
}

std::string pkce_challenge(std::string_view verifier) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url_encode(digest);
}

Result<PkcePair> pkce_pair() {
  auto verifier = random_url_token(32);
  if (!verifier) return verifier.error();
  std::string challenge = pkce_challenge(verifier->expose_text());
  auto state = random_url_token(24);
  if (!state) return state.error();
  return PkcePair{std::move(*verifier), std::move(challenge), std::string(state->expose_text())};
}

}  // namespace mirvak
