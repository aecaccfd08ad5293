/*
 * Encrypts and authenticates database pages with OpenSSL. A page is encrypted under a new IV
 * first, and the HMAC is then taken over the ciphertext, the IV and the page number. create puts
 * the keys into three contexts once; the later calls pass a null key, so each page reuses them
 * with just a new IV or a restarted HMAC. decrypt goes through check first, so a page whose HMAC
 * does not match is not decrypted.
 */
#include "vault/codec/page_cipher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>
#include <utility>

#include "vault/codec/key_material.h"

namespace mirvak::codec {
namespace {

// Page 1 keeps the salt in its first bytes, so its ciphertext starts after them.
int content_offset(std::uint32_t page_number) { return page_number == 1 ? kSaltBytes : 0; }

// One HMAC implementation for the whole process; contexts made from it are per file.
EVP_MAC* hmac_algorithm() {
  // Fetched on first use and kept for the life of the process; C++ guarantees that concurrent
  // first calls initialise it once. A failed fetch leaves null, which create reports as an error.
  static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  return algorithm;
}

EVP_CIPHER* aes_256_cbc() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  return cipher;
}

}  // namespace

Result<PageCipher> PageCipher::create(const Secret& key,
                                      std::span<const std::uint8_t, kSaltBytes> salt) {
  auto hmac_key = derive_hmac_key(key, salt);
  if (!hmac_key) return hmac_key.error();

  PageCipher cipher;
  std::memcpy(cipher.salt_.data(), salt.data(), kSaltBytes);
  cipher.encrypt_ = EVP_CIPHER_CTX_new();
  cipher.decrypt_ = EVP_CIPHER_CTX_new();
  EVP_MAC* const algorithm = hmac_algorithm();
  cipher.hmac_ = algorithm != nullptr ? EVP_MAC_CTX_new(algorithm) : nullptr;
  // Whichever contexts were made are freed by the destructor of cipher on this early return, as
  // OpenSSL's free functions accept null.
  if (cipher.encrypt_ == nullptr || cipher.decrypt_ == nullptr || cipher.hmac_ == nullptr ||
      aes_256_cbc() == nullptr) {
    return AppError::database("the page cipher could not be set up");
  }

  const std::uint8_t* raw_key = key.expose().data();
  char digest[] = "SHA512";
  const OSSL_PARAM hmac_params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  // The IV is left null here because it is set for each page. Padding is off because both content
  // lengths, 4016 bytes and 4000 for page 1, are multiples of the 16-byte AES block; padding would
  // add a block and run into the reserved area.
  if (EVP_EncryptInit_ex2(cipher.encrypt_, aes_256_cbc(), raw_key, nullptr, nullptr) != 1 ||
      EVP_DecryptInit_ex2(cipher.decrypt_, aes_256_cbc(), raw_key, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(cipher.encrypt_, 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(cipher.decrypt_, 0) != 1 ||
      EVP_MAC_init(cipher.hmac_, hmac_key->expose().data(), hmac_key->size(), hmac_params) != 1) {
    return AppError::database("the page cipher could not be set up");
  }
  return cipher;
}

// Leaving null in the source keeps one owner for each context, so the destructor of the moved-from
// object frees nothing.
PageCipher::PageCipher(PageCipher&& other) noexcept
    : encrypt_(std::exchange(other.encrypt_, nullptr)),
      decrypt_(std::exchange(other.decrypt_, nullptr)),
      hmac_(std::exchange(other.hmac_, nullptr)),
      salt_(other.salt_) {}

PageCipher& PageCipher::operator=(PageCipher&& other) noexcept {
  if (this != &other) {
    release();
    encrypt_ = std::exchange(other.encrypt_, nullptr);
    decrypt_ = std::exchange(other.decrypt_, nullptr);
    hmac_ = std::exchange(other.hmac_, nullptr);
    salt_ = other.salt_;
  }
  return *this;
}

PageCipher::~PageCipher() { release(); }

void PageCipher::release() {
  // The free functions cleanse the key schedules and the HMAC key.
  EVP_CIPHER_CTX_free(encrypt_);
  EVP_CIPHER_CTX_free(decrypt_);
  EVP_MAC_CTX_free(hmac_);
  encrypt_ = nullptr;
  decrypt_ = nullptr;
  hmac_ = nullptr;
}

bool PageCipher::page_hmac(std::uint32_t page_number, const std::uint8_t* data, std::size_t size,
                           std::uint8_t* out) {
  // Shifts give the same little-endian bytes on every host: page 258 becomes 02 01 00 00. With the
  // number in the HMAC, an intact page stored at another page's position does not match.
  const std::uint8_t number[4] = {
      static_cast<std::uint8_t>(page_number), static_cast<std::uint8_t>(page_number >> 8),
      static_cast<std::uint8_t>(page_number >> 16), static_cast<std::uint8_t>(page_number >> 24)};
  std::size_t written = 0;
  // A null key restarts the HMAC with the key given at set-up.
  return EVP_MAC_init(hmac_, nullptr, 0, nullptr) == 1 && EVP_MAC_update(hmac_, data, size) == 1 &&
         EVP_MAC_update(hmac_, number, 4) == 1 &&
         EVP_MAC_final(hmac_, out, &written, kHmacBytes) == 1 && written == kHmacBytes;
}

PageOutcome PageCipher::encrypt(std::uint32_t page_number, ConstPage image, Page out) {
  const int offset = content_offset(page_number);
  const int size = kUsableBytes - offset;
  std::uint8_t* const iv = out.data() + kUsableBytes;
  std::uint8_t* const mac = iv + kIvBytes;
  int written = 0;
  // The order matters: the HMAC reads the ciphertext and the IV right behind it as one run, so
  // both must be in place first. For page 1 that run is 4000 + 16 bytes from offset 16.
  if (RAND_bytes(iv, kIvBytes) != 1 ||
      EVP_EncryptInit_ex2(encrypt_, nullptr, nullptr, iv, nullptr) != 1 ||
      EVP_EncryptUpdate(encrypt_, out.data() + offset, &written, image.data() + offset, size) !=
          1 ||
      written != size || !page_hmac(page_number, out.data() + offset, size + kIvBytes, mac)) {
    OPENSSL_cleanse(out.data(), kPageSize);
    return PageOutcome::CryptoFailure;
  }
  // The salt lies outside the bytes the HMAC reads; it enters the HMAC through the key that create
  // derived from it.
  if (page_number == 1) std::memcpy(out.data(), salt_.data(), kSaltBytes);
  return PageOutcome::Ok;
}

PageOutcome PageCipher::check(std::uint32_t page_number, ConstPage page) {
  const int offset = content_offset(page_number);
  std::uint8_t expected[kHmacBytes];
  if (!page_hmac(page_number, page.data() + offset, kUsableBytes - offset + kIvBytes, expected)) {
    return PageOutcome::CryptoFailure;
  }
  // CRYPTO_memcmp takes the same time wherever the first difference is, so timing does not tell
  // how much of the HMAC matched.
  const bool matches =
      CRYPTO_memcmp(expected, page.data() + kUsableBytes + kIvBytes, kHmacBytes) == 0;
  return matches ? PageOutcome::Ok : PageOutcome::HmacMismatch;
}

PageOutcome PageCipher::decrypt(std::uint32_t page_number, Page page) {
  PageOutcome outcome = check(page_number, page);
  if (outcome == PageOutcome::Ok) {
    const int offset = content_offset(page_number);
    const int size = kUsableBytes - offset;
    std::uint8_t iv[kIvBytes];
    std::memcpy(iv, page.data() + kUsableBytes, kIvBytes);
    int written = 0;
    // CBC decryption in place is supported by OpenSSL.
    if (EVP_DecryptInit_ex2(decrypt_, nullptr, nullptr, iv, nullptr) != 1 ||
        EVP_DecryptUpdate(decrypt_, page.data() + offset, &written, page.data() + offset, size) !=
            1 ||
        written != size) {
      outcome = PageOutcome::CryptoFailure;
    }
  }
  // Covers a failed check as well as a failed decryption, which may have overwritten part of the
  // page in place.
  if (outcome != PageOutcome::Ok) {
    OPENSSL_cleanse(page.data(), kPageSize);
    return outcome;
  }
  std::memset(page.data() + kUsableBytes, 0, kReserveBytes);
  // The 15 characters of the header text and its ending zero fill exactly the 16 bytes that the
  // salt took.
  if (page_number == 1) std::memcpy(page.data(), kSqliteHeader, kSaltBytes);
  return PageOutcome::Ok;
}

}  // namespace mirvak::codec
