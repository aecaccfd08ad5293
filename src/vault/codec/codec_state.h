#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/secret.h"
#include "vault/codec/page_cipher.h"
#include "vault/codec/page_format.h"

namespace mirvak::codec {

// The key of one database file and its page cipher, shared by the file's handle and the handles
// of its rollback journal and WAL. A file without a key is plain SQLite: nothing is encrypted.
// Used by one connection at a time, like the handles that share it.
class CodecState {
 public:
  // `database` is the underlying handle of the main file; the salt is read from it.
  explicit CodecState(sqlite3_file* database) : database_(database) {}

  bool is_keyed() const { return key_.has_value(); }

  // Sets the key. Setting the same key again is a no-op. A different key is refused (false) once
  // a page has been read or written under the current one: the page cache holds its pages.
  bool set_key(Secret key);

  // Starts a new file: a fresh random salt and its cipher. SQLITE_OK or an SQLite error code.
  // REQUIRES: is_keyed(), and the file is empty.
  int start_new_file();

  // Encrypts page `page_number` for the disk. SQLITE_OK or an SQLite error code.
  int encrypt(std::uint32_t page_number, PageCipher::ConstPage image, PageCipher::Page out);

  // Authenticates and decrypts a page read from the disk, in place. A page whose HMAC does not
  // match is zeroed and answers SQLITE_NOTADB when the key itself does not open the file (page 1
  // fails), else SQLITE_CORRUPT.
  int decrypt(std::uint32_t page_number, PageCipher::Page page);

  // decrypt() for a page read from the WAL, which is also remembered with its disk form: when
  // the checkpoint then writes that same page image into the database, the disk form is written
  // as it is instead of being encrypted again (a checkpoint of the format copies frames as they
  // are).
  int decrypt_wal_page(std::uint32_t page_number, PageCipher::Page page);
  // The remembered disk form when `image` is the remembered page `page_number`, else null.
  const std::uint8_t* remembered_disk_form(std::uint32_t page_number, PageCipher::ConstPage image);

  // Counts changes of the connection's WAL locks: while it stays the same, no other connection
  // can have written to the WAL.
  std::uint64_t lock_generation() const { return lock_generation_; }
  void note_lock_change() { ++lock_generation_; }

  // The main file's handle is being closed; its journal and WAL are already closed.
  void forget_database() { database_ = nullptr; }

 private:
  struct RecentPage {
    RecentPage() = default;
    RecentPage(const RecentPage&) = delete;
    RecentPage& operator=(const RecentPage&) = delete;
    ~RecentPage();
    std::uint32_t page_number = 0;
    std::array<std::uint8_t, kPageSize> disk{};
    std::array<std::uint8_t, kPageSize> image{};
  };

  int load_cipher();
  int refusal(std::uint32_t page_number);

  sqlite3_file* database_;
  std::optional<Secret> key_;
  std::optional<PageCipher> cipher_;
  // Whether a page has passed its HMAC check (or been written) under the current key.
  bool key_confirmed_ = false;
  std::unique_ptr<RecentPage> recent_wal_page_;
  std::uint64_t lock_generation_ = 0;
};

}  // namespace mirvak::codec
