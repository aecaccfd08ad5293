#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>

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

  // The main file's handle is being closed; its journal and WAL are already closed.
  void forget_database() { database_ = nullptr; }

 private:
  int load_cipher();
  int refusal(std::uint32_t page_number);

  sqlite3_file* database_;
  std::optional<Secret> key_;
  std::optional<PageCipher> cipher_;
  // Whether a page has passed its HMAC check (or been written) under the current key.
  bool key_confirmed_ = false;
};

}  // namespace mirvak::codec
