/*
 * Encrypts and decrypts byte strings with AES-256-GCM through OpenSSL's EVP interface. The key's
 * length is checked once, at construction, and both operations rely on that. Sealing puts the tag
 * after the ciphertext and opening splits it off again; the nonce is not stored with them, so the
 * caller must keep it. Each call uses its own cipher context, released on return.
 */
#include "vault/key/aes_gcm.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "vault/key/openssl_error.h"

namespace mirvak {

namespace {

constexpr std::size_t kKeyBytes = 32;

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

}  // namespace

Result<AesGcm> AesGcm::with_key(Secret key) {
  // OpenSSL gets only a pointer to the key and reads 32 bytes from it, so a shorter key would be
  // read past its end.
  if (key.size() != kKeyBytes) {
    return AppError::other("şifreleme başlatılamadı: invalid key length " +
                           std::to_string(key.size()));
  }
  return AesGcm(std::move(key));
}

Result<std::vector<std::uint8_t>> AesGcm::seal(std::span<const std::uint8_t, kGcmNonceBytes> nonce,
                                               std::span<const std::uint8_t> plaintext) const {
  // EVP takes lengths as int; the limit leaves room for the tag, so the sealed size fits too.
  if (plaintext.size() > INT_MAX - kGcmTagBytes) return AppError::other("plaintext too long");
  ContextPtr context(EVP_CIPHER_CTX_new());
  // A 100-byte plaintext gives 116 bytes: ciphertext at 0 to 99, tag at 100 to 115. An empty
  // plaintext gives the tag alone.
  std::vector<std::uint8_t> sealed(plaintext.size() + kGcmTagBytes);
  int written = 0;
  // GCM's default nonce length is 12 bytes, so no length control is needed.
  if (!context ||
      EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key_.expose().data(), nonce.data(),
                          nullptr) != 1 ||
      (!plaintext.empty() &&
       EVP_EncryptUpdate(context.get(), sealed.data(), &written, plaintext.data(),
                         static_cast<int>(plaintext.size())) != 1) ||
      EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &written) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagBytes),
                          sealed.data() + plaintext.size()) != 1) {
    return AppError::other(take_openssl_error_text());
  }
  return sealed;
}

Result<Secret> AesGcm::open(std::span<const std::uint8_t, kGcmNonceBytes> nonce,
                            std::span<const std::uint8_t> sealed) const {
  // The lower bound keeps the subtraction below from wrapping. Exactly 16 bytes passes and, if the
  // tag verifies, opens to an empty plaintext.
  if (sealed.size() < kGcmTagBytes || sealed.size() > INT_MAX) return AppError::wrong_key();
  const auto ciphertext = sealed.first(sealed.size() - kGcmTagBytes);
  const auto tag = sealed.last(kGcmTagBytes);
  ContextPtr context(EVP_CIPHER_CTX_new());
  // Decrypted bytes land here before the tag is checked, so they must not be used until the final
  // call succeeds.
  Secret plaintext(ciphertext.size());
  int written = 0;
  if (!context ||
      EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key_.expose().data(), nonce.data(),
                          nullptr) != 1 ||
      (!ciphertext.empty() &&
       EVP_DecryptUpdate(context.get(), plaintext.expose().data(), &written, ciphertext.data(),
                         static_cast<int>(ciphertext.size())) != 1) ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagBytes),
                          const_cast<std::uint8_t*>(tag.data())) != 1) {
    // Failures up to this point come from the cipher setup or calls, not from a tag mismatch, so
    // they are not reported as WrongKey.
    return AppError::other(take_openssl_error_text());
  }
  // The tag is checked here; on a mismatch `plaintext` is wiped when it goes out of scope.
  std::uint8_t final_block[16];
  // GCM has no padding, so this call adds no plaintext; `final_block` only gives it a place to
  // write.
  if (EVP_DecryptFinal_ex(context.get(), final_block, &written) != 1) {
    take_openssl_error_text();  // a tag mismatch leaves nothing worth keeping in the queue
    return AppError::wrong_key();
  }
  return plaintext;
}

}  // namespace mirvak
