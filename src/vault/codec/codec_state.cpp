/*
 * Holds the key of a database and turns pages between their plain and disk forms. The cipher is
 * made on first use from the key and the salt at the start of the file, or from a fresh salt for a
 * new file. The first page that passes confirms the key, which fixes it and decides how later
 * failures are reported. One page read from the WAL is kept in both forms for the checkpoint.
 */
#include "vault/codec/codec_state.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/random.h"

namespace mirvak::codec {

bool CodecState::set_key(Secret key) {
  if (key_ && key_->equals(key)) return true;
  // Comes after the equality test, so repeating the key in use still succeeds.
  if (key_confirmed_) return false;
  key_ = std::move(key);
  // Both were made under the old key; the next page derives a new cipher.
  cipher_.reset();
  recent_wal_page_.reset();
  return true;
}

// The image is plaintext, so it is wiped before its memory is freed; the disk form is ciphertext.
CodecState::RecentPage::~RecentPage() { OPENSSL_cleanse(image.data(), image.size()); }

int CodecState::decrypt_wal_page(std::uint32_t page_number, PageCipher::Page page) {
  if (!recent_wal_page_) recent_wal_page_ = std::make_unique<RecentPage>();
  RecentPage& recent = *recent_wal_page_;
  // Copied first, because decrypt() overwrites the page in place.
  std::memcpy(recent.disk.data(), page.data(), kPageSize);
  const int rc = decrypt(page_number, page);
  if (rc != SQLITE_OK) {
    // The disk form is already replaced. If page 5 was remembered and page 7 fails, keeping the
    // entry would pair page 5's image with page 7's bytes.
    recent_wal_page_.reset();
    return rc;
  }
  recent.page_number = page_number;
  std::memcpy(recent.image.data(), page.data(), kPageSize);
  return SQLITE_OK;
}

const std::uint8_t* CodecState::remembered_disk_form(std::uint32_t page_number,
                                                     PageCipher::ConstPage image) {
  // The whole image is compared, since SQLite may have changed the page after reading it. The
  // returned pointer holds until the next WAL page is decrypted or the key changes.
  if (!recent_wal_page_ || recent_wal_page_->page_number != page_number ||
      std::memcmp(recent_wal_page_->image.data(), image.data(), kPageSize) != 0) {
    return nullptr;
  }
  return recent_wal_page_->disk.data();
}

int CodecState::start_new_file() {
  std::array<std::uint8_t, kSaltBytes> salt;
  if (!fill_random(salt)) return SQLITE_IOERR;
  auto cipher = PageCipher::create(*key_, salt);
  if (!cipher) return SQLITE_IOERR;
  // With the cipher set, load_cipher() returns early and does not look for a salt in the empty
  // file.
  cipher_ = std::move(*cipher);
  return SQLITE_OK;
}

int CodecState::load_cipher() {
  if (cipher_) return SQLITE_OK;
  if (database_ == nullptr) return SQLITE_IOERR;
  std::array<std::uint8_t, kSaltBytes> salt;
  const int rc = database_->pMethods->xRead(database_, salt.data(), kSaltBytes, 0);
  // No salt: the file is not a vault (or is empty, which only a read-only handle can meet).
  if (rc == SQLITE_IOERR_SHORT_READ) return SQLITE_NOTADB;
  if (rc != SQLITE_OK) return rc;
  auto cipher = PageCipher::create(*key_, salt);
  if (!cipher) return SQLITE_IOERR;
  cipher_ = std::move(*cipher);
  return SQLITE_OK;
}

int CodecState::encrypt(std::uint32_t page_number, PageCipher::ConstPage image,
                        PageCipher::Page out) {
  const int rc = load_cipher();
  if (rc != SQLITE_OK) return rc;
  if (cipher_->encrypt(page_number, image, out) != PageOutcome::Ok) return SQLITE_IOERR_WRITE;
  key_confirmed_ = true;
  return SQLITE_OK;
}

int CodecState::decrypt(std::uint32_t page_number, PageCipher::Page page) {
  const int rc = load_cipher();
  if (rc != SQLITE_OK) {
    // Without a cipher the buffer still holds the raw disk bytes, which must not pass for a page.
    std::fill(page.begin(), page.end(), 0);
    return rc;
  }
  switch (cipher_->decrypt(page_number, page)) {
    case PageOutcome::Ok:
      key_confirmed_ = true;
      return SQLITE_OK;
    case PageOutcome::CryptoFailure:
      return SQLITE_IOERR_READ;
    case PageOutcome::HmacMismatch:
      break;
  }
  const int refused = refusal(page_number);
  sqlite3_log(refused, "page %u failed its HMAC check and was not read", page_number);
  return refused;
}

// A failed page means a wrong key unless page 1 of the file authenticates under this key.
int CodecState::refusal(std::uint32_t page_number) {
  // For page 7 under an unconfirmed key, page 1 is read and checked: if it passes, page 7 is
  // corrupt; if not, the key is taken as wrong. A failing page 1 needs no second look.
  if (page_number == 1) return SQLITE_NOTADB;
  if (key_confirmed_) return SQLITE_CORRUPT;
  if (database_ == nullptr) return SQLITE_NOTADB;
  std::array<std::uint8_t, kPageSize> first;
  if (database_->pMethods->xRead(database_, first.data(), kPageSize, 0) != SQLITE_OK ||
      cipher_->check(1, first) != PageOutcome::Ok) {
    return SQLITE_NOTADB;
  }
  // Later failures then skip the reread, and set_key() refuses a different key.
  key_confirmed_ = true;
  return SQLITE_CORRUPT;
}

}  // namespace mirvak::codec
