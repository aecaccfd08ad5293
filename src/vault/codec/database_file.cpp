// The main database file: pages are encrypted on their way to the disk and authenticated and
// decrypted on their way back, once the connection has given the key with
// `PRAGMA key = "x'<64 hex>'"` (which reaches the file as SQLITE_FCNTL_PRAGMA).

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "vault/codec/codec_file.h"
#include "vault/codec/empty_database.h"
#include "vault/codec/key_material.h"

namespace mirvak::codec {
namespace {

std::uint32_t page_number_at(sqlite3_int64 offset) {
  return static_cast<std::uint32_t>(offset / kPageSize) + 1;
}

// Reads, authenticates and decrypts one whole page into `page`.
int read_page(CodecFile* file, std::uint32_t page_number, PageCipher::Page page) {
  sqlite3_file* real = file->real;
  const sqlite3_int64 offset = static_cast<sqlite3_int64>(page_number - 1) * kPageSize;
  const int rc = real->pMethods->xRead(real, page.data(), kPageSize, offset);
  if (rc == SQLITE_IOERR_SHORT_READ) {
    // Past the end the page is new (zeros, as SQLite expects); a page cut short is damage.
    sqlite3_int64 size = 0;
    const int size_rc = real->pMethods->xFileSize(real, &size);
    std::fill(page.begin(), page.end(), 0);
    if (size_rc != SQLITE_OK) return size_rc;
    if (size <= offset) return SQLITE_IOERR_SHORT_READ;
    const int refused = page_number == 1 ? SQLITE_NOTADB : SQLITE_CORRUPT;
    sqlite3_log(refused, "page %u is cut short and was not read", page_number);
    return refused;
  }
  if (rc != SQLITE_OK) return rc;
  return file->state->decrypt(page_number, page);
}

int database_read(sqlite3_file* handle, void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!file->is_keyed()) {
    const int rc = forward_read(handle, buffer, amount, offset);
    // Before its key is given, a vault file shows SQLite nothing: its first bytes are salt and
    // ciphertext, which SQLite would otherwise take for a page size.
    if (rc == SQLITE_OK && offset == 0 && amount >= kSaltBytes &&
        std::memcmp(out, kSqliteHeader, kSaltBytes) != 0) {
      std::memset(out, 0, static_cast<std::size_t>(amount));
    }
    return rc;
  }
  if (offset % kPageSize == 0 && amount == kPageSize) {
    return read_page(file, page_number_at(offset), PageCipher::Page(out, kPageSize));
  }
  // Parts of pages: the file header at open, the change counter between transactions.
  PageCipher::Page page(file->scratch.data(), kPageSize);
  int result = SQLITE_OK;
  sqlite3_int64 at = offset;
  const sqlite3_int64 end = offset + amount;
  while (at < end) {
    const std::uint32_t page_number = page_number_at(at);
    const int rc = read_page(file, page_number, page);
    if (rc == SQLITE_IOERR_SHORT_READ) {
      result = rc;
    } else if (rc != SQLITE_OK) {
      std::memset(out, 0, static_cast<std::size_t>(amount));
      return rc;
    }
    const sqlite3_int64 page_start = static_cast<sqlite3_int64>(page_number - 1) * kPageSize;
    const sqlite3_int64 piece_end = std::min(end, page_start + kPageSize);
    std::memcpy(out + (at - offset), page.data() + (at - page_start),
                static_cast<std::size_t>(piece_end - at));
    at = piece_end;
  }
  OPENSSL_cleanse(page.data(), kPageSize);
  return result;
}

// Page 1 must leave the codec its reserved bytes: a database created without them cannot be
// stored in this format.
bool has_vault_layout(PageCipher::ConstPage image) {
  return image[16] == (kPageSize >> 8) && image[17] == 0 && image[20] == kReserveBytes;
}

int database_write(sqlite3_file* handle, const void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  if (!file->is_keyed()) return forward_write(handle, buffer, amount, offset);
  if (offset % kPageSize != 0 || amount != kPageSize) {
    sqlite3_log(SQLITE_IOERR_WRITE, "a write of %d bytes at %lld is not a whole vault page", amount,
                offset);
    return SQLITE_IOERR_WRITE;
  }
  const std::uint32_t page_number = page_number_at(offset);
  PageCipher::ConstPage image(static_cast<const std::uint8_t*>(buffer), kPageSize);
  if (page_number == 1 && !has_vault_layout(image)) {
    sqlite3_log(SQLITE_IOERR_WRITE, "the database does not have the vault page layout");
    return SQLITE_IOERR_WRITE;
  }
  if (const std::uint8_t* disk = file->state->remembered_disk_form(page_number, image)) {
    return forward_write(handle, disk, kPageSize, offset);
  }
  PageCipher::Page out(file->scratch.data(), kPageSize);
  const int rc = file->state->encrypt(page_number, image, out);
  if (rc != SQLITE_OK) return rc;
  return forward_write(handle, out.data(), kPageSize, offset);
}

// A keyed file that is still empty gets its salt and an empty vault page 1 at once, under an
// exclusive lock, so that SQLite finds the reserved bytes in place when it first reads it.
int start_if_empty(CodecFile* file) {
  sqlite3_file* real = file->real;
  if (!file->writable || file->lock_level != SQLITE_LOCK_NONE) return SQLITE_OK;
  sqlite3_int64 size = 0;
  int rc = real->pMethods->xFileSize(real, &size);
  if (rc != SQLITE_OK || size != 0) return rc;

  rc = real->pMethods->xLock(real, SQLITE_LOCK_SHARED);
  if (rc != SQLITE_OK) return rc;
  rc = real->pMethods->xLock(real, SQLITE_LOCK_EXCLUSIVE);
  if (rc == SQLITE_OK) rc = real->pMethods->xFileSize(real, &size);
  if (rc == SQLITE_OK && size == 0) {
    std::array<std::uint8_t, kPageSize> image;
    PageCipher::Page out(file->scratch.data(), kPageSize);
    write_empty_database_page(image);
    rc = file->state->start_new_file();
    if (rc == SQLITE_OK) rc = file->state->encrypt(1, image, out);
    if (rc == SQLITE_OK) rc = real->pMethods->xWrite(real, out.data(), kPageSize, 0);
    if (rc == SQLITE_OK) rc = real->pMethods->xSync(real, SQLITE_SYNC_NORMAL);
  }
  const int unlock_rc = real->pMethods->xUnlock(real, SQLITE_LOCK_NONE);
  return rc != SQLITE_OK ? rc : unlock_rc;
}

int refuse_pragma(char** arguments, const char* message) {
  arguments[0] = sqlite3_mprintf("%s", message);
  return SQLITE_ERROR;
}

// arguments: [0] the answer (ours to set), [1] the pragma's name, [2] its value.
int key_pragma(CodecFile* file, char** arguments) {
  char* const value = arguments[2];
  std::optional<Secret> key = parse_raw_key(value);
  // SQLite frees this copy of the statement's key text without wiping it.
  OPENSSL_cleanse(value, std::strlen(value));
  if (!key) {
    return refuse_pragma(arguments, "the key must be given as x'<64 hexadecimal digits>'");
  }
  if (!file->state->set_key(std::move(*key))) {
    return refuse_pragma(arguments, "the key of a database in use cannot be changed");
  }
  const int rc = start_if_empty(file);
  if (rc != SQLITE_OK) return rc;
  arguments[0] = sqlite3_mprintf("ok");
  return SQLITE_OK;
}

bool is_pragma(const char* name, const char* wanted) {
  return name != nullptr && sqlite3_stricmp(name, wanted) == 0;
}

int database_file_control(sqlite3_file* handle, int op, void* argument) {
  if (op == SQLITE_FCNTL_PRAGMA) {
    auto** arguments = static_cast<char**>(argument);
    const char* name = arguments[1];
    if (is_pragma(name, "key") && arguments[2] != nullptr) {
      return key_pragma(codec_file(handle), arguments);
    }
    // Ignored, these would leave the file under a key other than the one the caller meant.
    if (is_pragma(name, "rekey") || is_pragma(name, "hexkey") || is_pragma(name, "hexrekey") ||
        is_pragma(name, "textkey")) {
      if (arguments[2] != nullptr) OPENSSL_cleanse(arguments[2], std::strlen(arguments[2]));
      return refuse_pragma(arguments,
                           "only PRAGMA key = \"x'<64 hexadecimal digits>'\" is supported");
    }
  }
  return forward_file_control(handle, op, argument);
}

int database_close(sqlite3_file* handle) {
  CodecFile* file = codec_file(handle);
  if (file->state) file->state->forget_database();
  OPENSSL_cleanse(file->scratch.data(), file->scratch.size());
  return close_codec_file(handle);
}

}  // namespace

const sqlite3_io_methods kDatabaseMethods = codec_methods(
    database_close, database_read, database_write, forward_truncate, database_file_control);

}  // namespace mirvak::codec
