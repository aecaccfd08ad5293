// The rollback journal: each record is a page number (4 bytes), the page and a checksum
// (4 bytes). The page is stored encrypted under its own number, as in the main file, and the
// checksum is stored over the encrypted page, so a journal reads the same as in the main
// file's format; headers and page numbers stay as SQLite writes them.
//
// Record pages sit at offsets that are 4 more than a multiple of 8 (headers fill whole sectors
// and records are a page plus 8 bytes long), where no header field of page size can start.
// SQLite's record checksum is a start value from the journal header plus 20 bytes of the page;
// it writes and reads it right after the page, so it is turned between its plain and encrypted
// forms by swapping the page terms, without reading the header.

#include <openssl/crypto.h>

#include "vault/codec/byte_order.h"
#include "vault/codec/codec_file.h"

namespace mirvak::codec {
namespace {

bool is_record_page(int amount, sqlite3_int64 offset) {
  return amount == kPageSize && offset >= 4 && offset % 8 == 4;
}

// The page's part of SQLite's journal checksum: every 200th byte, down from 200 before the end.
std::uint32_t checksum_terms(const std::uint8_t* page) {
  std::uint32_t sum = 0;
  for (int i = kPageSize - 200; i > 0; i -= 200) sum += page[i];
  return sum;
}

bool is_record_checksum(const CodecFile* file, int amount, sqlite3_int64 offset) {
  return amount == 4 && file->record_offset >= 0 && offset == file->record_offset + kPageSize;
}

// The page number SQLite wrote just before the record's page.
int record_page_number(CodecFile* file, sqlite3_int64 page_offset, std::uint32_t* page_number) {
  std::uint8_t number[4];
  const int rc = file->real->pMethods->xRead(file->real, number, 4, page_offset - 4);
  *page_number = get_big_endian_32(number);
  return rc;
}

int journal_write(sqlite3_file* handle, const void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  if (!file->is_keyed()) return forward_write(handle, buffer, amount, offset);
  if (is_record_checksum(file, amount, offset)) {
    std::uint8_t checksum[4];
    put_big_endian_32(checksum, get_big_endian_32(static_cast<const std::uint8_t*>(buffer)) -
                                    file->record_plain_sum + file->record_cipher_sum);
    file->record_offset = -1;
    return forward_write(handle, checksum, 4, offset);
  }
  file->record_offset = -1;
  if (!is_record_page(amount, offset)) return forward_write(handle, buffer, amount, offset);

  std::uint32_t page_number = 0;
  int rc = record_page_number(file, offset, &page_number);
  if (rc != SQLITE_OK) return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_WRITE : rc;
  const auto* image = static_cast<const std::uint8_t*>(buffer);
  PageCipher::Page out(file->scratch.data(), kPageSize);
  rc = file->state->encrypt(page_number, PageCipher::ConstPage(image, kPageSize), out);
  if (rc != SQLITE_OK) return rc;
  rc = forward_write(handle, out.data(), kPageSize, offset);
  if (rc == SQLITE_OK) {
    file->record_offset = offset;
    file->record_plain_sum = checksum_terms(image);
    file->record_cipher_sum = checksum_terms(out.data());
  }
  return rc;
}

int journal_read(sqlite3_file* handle, void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  const bool checksum = is_record_checksum(file, amount, offset);
  file->record_offset = -1;
  int rc = forward_read(handle, buffer, amount, offset);
  // A short read is how SQLite learns that a journal ends early; it keeps its meaning.
  if (rc != SQLITE_OK || !file->is_keyed()) return rc;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (checksum) {
    put_big_endian_32(bytes,
                      get_big_endian_32(bytes) - file->record_cipher_sum + file->record_plain_sum);
    return SQLITE_OK;
  }
  if (!is_record_page(amount, offset)) return SQLITE_OK;

  std::uint32_t page_number = 0;
  rc = record_page_number(file, offset, &page_number);
  if (rc != SQLITE_OK) {
    OPENSSL_cleanse(buffer, kPageSize);
    return rc;
  }
  const std::uint32_t cipher_sum = checksum_terms(bytes);
  rc = file->state->decrypt(page_number, PageCipher::Page(bytes, kPageSize));
  if (rc == SQLITE_OK) {
    file->record_offset = offset;
    file->record_cipher_sum = cipher_sum;
    file->record_plain_sum = checksum_terms(bytes);
  }
  return rc;
}

int journal_close(sqlite3_file* handle) {
  CodecFile* file = codec_file(handle);
  OPENSSL_cleanse(file->scratch.data(), file->scratch.size());
  return close_codec_file(handle);
}

}  // namespace

const sqlite3_io_methods kJournalMethods = codec_methods(journal_close, journal_read, journal_write,
                                                         forward_truncate, forward_file_control);

}  // namespace mirvak::codec
