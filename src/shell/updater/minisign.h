#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// An update public key: the key id and Ed25519 key of a minisign public-key file.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};

  // From the configured text: the Base64 of the whole key file (its comment line and key line).
  static Result<MinisignPublicKey> from_config(std::string_view base64_key_file);
};

// A minisign signature file: the prehashed Ed25519 signature of a file and the global
// signature that binds the trusted comment to it.
struct MinisignSignature {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};

  // From the text of a signature file. Only the prehashed form ("ED": Ed25519 over the
  // BLAKE2b-512 of the file) is accepted.
  static Result<MinisignSignature> parse(std::string_view file_text);
};

// BLAKE2b-512 of a file read piece by piece: the digest a prehashed signature covers.
class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 64> finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Checks that `signature` was made by `key` over the file whose BLAKE2b-512 is `digest`, and
// that its global signature covers the signature and its trusted comment. Other with the
// updater's message when it was not.
Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t, 64> digest);

// The messages of a refused update signature.
inline constexpr char kUnreadableSignature[] = "güncelleme imzası okunamadı";
inline constexpr char kInvalidSignature[] = "güncelleme imzası doğrulanamadı";

}  // namespace mirvak
