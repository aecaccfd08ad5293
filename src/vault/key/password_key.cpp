/*
 * Derives keys from passwords by filling in libargon2's context structure and running Argon2id
 * once. The general function takes every input and cost from its caller; password_key fixes the
 * cost and the 32-byte length, so the same password and salt give the same key on each unlock.
 * Changing that fixed cost would make existing password records impossible to open.
 */
#include "vault/key/password_key.h"

#include <argon2.h>

#include <cctype>
#include <climits>
#include <string>

namespace mirvak {
namespace {

// libargon2's messages start with a capital ("Salt is too short"); ours are lower case.
std::string argon2_text(int code) {
  std::string text = argon2_error_message(code);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Saturates instead of wrapping: a span of 4294967296 bytes gives 4294967295, where a plain cast
// would give 0.
std::uint32_t length_of(std::span<const std::uint8_t> bytes) {
  return bytes.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes.size());
}

// An empty span becomes null with length 0, which libargon2 accepts for an absent input and for an
// empty password.
std::uint8_t* pointer_of(std::span<const std::uint8_t> bytes) {
  // libargon2 takes non-const pointers but only writes to them with the CLEAR flags, unused here.
  return bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data());
}

}  // namespace

Result<Secret> argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::span<const std::uint8_t> secret,
                        std::span<const std::uint8_t> associated, Argon2idCost cost,
                        std::size_t output_bytes) {
  Secret output(output_bytes);
  // Zeroed, so the allocator callbacks stay null and libargon2 uses its own memory handling.
  argon2_context context{};
  context.out = output.expose().data();
  context.outlen = static_cast<std::uint32_t>(output_bytes);
  context.pwd = pointer_of(password);
  context.pwdlen = length_of(password);
  context.salt = pointer_of(salt);
  context.saltlen = length_of(salt);
  context.secret = pointer_of(secret);
  context.secretlen = length_of(secret);
  context.ad = pointer_of(associated);
  context.adlen = length_of(associated);
  context.t_cost = cost.passes;
  context.m_cost = cost.memory_kib;
  context.lanes = cost.lanes;
  // Threads affect only speed; the lane count changes the result.
  context.threads = cost.lanes;
  context.version = ARGON2_VERSION_13;
  context.flags = ARGON2_DEFAULT_FLAGS;
  const int code = argon2_ctx(&context, Argon2_id);
  if (code != ARGON2_OK) return AppError::other(argon2_text(code));  // `output` is wiped
  return output;
}

Result<Secret> password_key(const Secret& password, std::span<const std::uint8_t> salt) {
  auto key = argon2id(password.expose(), salt, {}, {}, kPasswordKeyCost, 32);
  if (!key) return AppError::other("parola türetilemedi: " + key.error().text());
  return key;
}

}  // namespace mirvak
