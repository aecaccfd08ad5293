#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "platform/secret.h"
#include "vault/codec/page_format.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace mirvak::codec {

enum class PageOutcome {
  Ok,
  HmacMismatch,   // the page was not written under this key and salt, or was changed since
  CryptoFailure,  // OpenSSL refused; nothing can be said about the page
};

// Turns SQLite's page images into their encrypted disk form and back, for one file (one key,
// one salt). Move-only; the key schedules live in OpenSSL contexts that are wiped when freed.
// Not thread-safe: one connection uses it at a time.
class PageCipher {
 public:
  using Page = std::span<std::uint8_t, kPageSize>;
  using ConstPage = std::span<const std::uint8_t, kPageSize>;

  // REQUIRES: key holds kKeyBytes bytes.
  static Result<PageCipher> create(const Secret& key,
                                   std::span<const std::uint8_t, kSaltBytes> salt);

  PageCipher(PageCipher&& other) noexcept;
  PageCipher& operator=(PageCipher&& other) noexcept;
  PageCipher(const PageCipher&) = delete;
  PageCipher& operator=(const PageCipher&) = delete;
  ~PageCipher();

  const std::array<std::uint8_t, kSaltBytes>& salt() const { return salt_; }

  // Writes the disk form of page `page_number` to `out`, under a fresh random IV.
  // SQLite's bytes in the reserved area are ignored; page 1 carries the salt in clear.
  PageOutcome encrypt(std::uint32_t page_number, ConstPage image, Page out);

  // Checks the HMAC of the disk form in `page` and decrypts it in place into SQLite's page image
  // (zeros in the reserved area; "SQLite format 3\0" at the start of page 1). On any outcome
  // but Ok the page is zeroed: unauthenticated bytes never leave here.
  PageOutcome decrypt(std::uint32_t page_number, Page page);

  // Whether the disk form's HMAC matches, without decrypting.
  PageOutcome check(std::uint32_t page_number, ConstPage page);

 private:
  PageCipher() = default;
  void release();
  bool page_hmac(std::uint32_t page_number, const std::uint8_t* data, std::size_t size,
                 std::uint8_t* out);

  EVP_CIPHER_CTX* encrypt_ = nullptr;
  EVP_CIPHER_CTX* decrypt_ = nullptr;
  EVP_MAC_CTX* hmac_ = nullptr;
  std::array<std::uint8_t, kSaltBytes> salt_{};
};

}  // namespace mirvak::codec
