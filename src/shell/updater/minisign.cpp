/*
 * Reads minisign keys and signatures and checks a file's signature with OpenSSL. The caller feeds
 * the file through Blake2b512 and passes the finished digest, with the parsed key and signature,
 * to verify_minisign(). Parsing checks only the form of the text; whether a signature belongs to
 * the key and the file is settled in verify_minisign() alone. Every failure while reading or
 * verifying comes back as an error, while a digest that cannot be set up ends the process.
 */
#include "shell/updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/base64.h"

namespace mirvak {
namespace {

// The space at the end belongs to the prefix, so the stored trusted comment starts at its first
// own character.
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines of a key or signature file: "\n" ends a line, a "\r" before it is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final "\n" adds no empty line: "a\n" gives just "a".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop, end + 1 would wrap to 0 and the last line would be read again forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The exact size is what lets the callers copy from fixed offsets without further range checks.
std::optional<std::vector<std::uint8_t>> decoded_of_size(std::string_view text, std::size_t size) {
  auto bytes = decode_base64(text);
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

// Ed25519 does its own hashing, so no digest is named and the message goes in with one call.
// OpenSSL answers 1 on success and 0 or a negative number otherwise, hence the comparisons with 1.
// A context that cannot be allocated counts as not verified.
bool ed25519_verifies(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> message,
                      std::span<const std::uint8_t, 64> signature) {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  if (pkey == nullptr) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool verified = context != nullptr &&
                        EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
                        EVP_DigestVerify(context, signature.data(), signature.size(),
                                         message.data(), message.size()) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(pkey);
  return verified;
}

}  // namespace

Result<MinisignPublicKey> MinisignPublicKey::from_config(std::string_view base64_key_file) {
  const AppError unreadable = AppError::other("güncelleme anahtarı okunamadı");
  const auto file = decode_base64(base64_key_file);
  if (!file) return unreadable;
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  const auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return unreadable;
  // 42 bytes: the algorithm at 0, the key id at 2 and the key at 10.
  const auto bytes = decoded_of_size(lines[1], 2 + 8 + 32);
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return unreadable;
  MinisignPublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> MinisignSignature::parse(std::string_view file_text) {
  const AppError unreadable = AppError::other(kUnreadableSignature);
  const auto lines = lines_of(file_text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return unreadable;
  }
  // 74 bytes, laid out like the key line but with a 64-byte signature at 10. The global signature
  // on the fourth line is bare, without algorithm or key id.
  const auto signature = decoded_of_size(lines[1], 2 + 8 + 64);
  const auto global = decoded_of_size(lines[3], 64);
  // "ED" is the prehashed form; the legacy "Ed" (the whole file signed) is not accepted.
  if (!signature || !global || (*signature)[0] != 'E' || (*signature)[1] != 'D') return unreadable;
  MinisignSignature parsed;
  std::copy_n(signature->begin() + 2, 8, parsed.key_id.begin());
  std::copy_n(signature->begin() + 10, 64, parsed.signature.begin());
  parsed.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy_n(global->begin(), 64, parsed.global_signature.begin());
  return parsed;
}

// Defined here so that the header needs no OpenSSL type; the destructor must stay in this file
// too, where the type is complete.
struct Blake2b512::Context {
  EVP_MD_CTX* digest = nullptr;
};

Blake2b512::Blake2b512() : context_(std::make_unique<Context>()) {
  context_->digest = EVP_MD_CTX_new();
  if (context_->digest == nullptr ||
      EVP_DigestInit_ex(context_->digest, EVP_blake2b512(), nullptr) != 1) {
    // Out of memory in OpenSSL: no digest can be made, and going on would verify nothing.
    std::abort();
  }
}

Blake2b512::~Blake2b512() { EVP_MD_CTX_free(context_->digest); }

void Blake2b512::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(context_->digest, bytes.data(), bytes.size());
}

// Ends the digest: call it once, after the last update().
std::array<std::uint8_t, 64> Blake2b512::finish() {
  std::array<std::uint8_t, 64> digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_->digest, digest.data(), &size);
  return digest;
}

// The key id is compared first, so a signature by another key is refused without any Ed25519 work.
// The message of the first check is the 64-byte digest, not the file.
Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t, 64> digest) {
  if (signature.key_id != key.key_id || !ed25519_verifies(key.key, digest, signature.signature)) {
    return AppError::other(kInvalidSignature);
  }
  // The global signature covers the signature followed by the trusted comment.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  // Byte order matters: 64 signature bytes, then the comment without its prefix or line end. A
  // change to either one fails the check below.
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_verifies(key.key, global_message, signature.global_signature)) {
    return AppError::other(kInvalidSignature);
  }
  return ok();
}

}  // namespace mirvak
