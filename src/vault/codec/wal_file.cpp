// The WAL file: frame page data is encrypted like a database page (under the page's own number),
// and every frame checksum is computed over the encrypted page, as in the main file's format.
//
// SQLite writes a frame as a 24-byte header (page number, database size, salts, checksum over
// its plaintext) followed by the page. The header is held back until the page arrives; the
// checksum is then computed again, chained from the previous frame as it stands in the file.
// Whole-frame reads (recovery, checksum rewrites) get the file's bytes as they are, so SQLite
// checks and chains checksums over the same encrypted bytes; page reads are decrypted.

#include <openssl/crypto.h>

#include <cstring>

#include "vault/codec/codec_file.h"

namespace mirvak::codec {
namespace {

constexpr std::uint32_t kWalMagic = 0x377f0682;  // low bit set: big-endian checksum words

std::uint32_t get_big_endian_32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

void put_big_endian_32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t get_little_endian_32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[3]) << 24 | static_cast<std::uint32_t>(at[2]) << 16 |
         static_cast<std::uint32_t>(at[1]) << 8 | at[0];
}

bool is_frame_header(sqlite3_int64 offset) {
  return offset >= kWalHeaderBytes && (offset - kWalHeaderBytes) % kWalFrameBytes == 0;
}

bool is_frame_page(sqlite3_int64 offset) {
  return offset >= kWalHeaderBytes + kWalFrameHeaderBytes &&
         (offset - kWalHeaderBytes - kWalFrameHeaderBytes) % kWalFrameBytes == 0;
}

// SQLite's WAL checksum: pairs of 32-bit words, in the byte order the WAL header names.
void add_checksum(bool big_endian, const std::uint8_t* data, std::size_t size,
                  std::uint32_t sums[2]) {
  std::uint32_t s1 = sums[0];
  std::uint32_t s2 = sums[1];
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint32_t w1 =
        big_endian ? get_big_endian_32(data + i) : get_little_endian_32(data + i);
    const std::uint32_t w2 =
        big_endian ? get_big_endian_32(data + i + 4) : get_little_endian_32(data + i + 4);
    s1 += w1 + s2;
    s2 += w2 + s1;
  }
  sums[0] = s1;
  sums[1] = s2;
}

int flush_pending_header(CodecFile* file) {
  if (!file->has_pending_header) return SQLITE_OK;
  // Only a header SQLite rewrites over frame data already in the file gets here; its checksum
  // was computed over the bytes we handed out, which are the file's.
  file->has_pending_header = false;
  sqlite3_file* real = file->real;
  return real->pMethods->xWrite(real, file->pending_header.data(), kWalFrameHeaderBytes,
                                file->pending_offset);
}

// The checksum that the frame at `header_offset` continues from, and the word order.
int checksum_start(CodecFile* file, sqlite3_int64 header_offset, std::uint32_t sums[2],
                   bool* big_endian) {
  sqlite3_file* real = file->real;
  std::uint8_t header[kWalHeaderBytes];
  int rc = real->pMethods->xRead(real, header, kWalHeaderBytes, 0);
  if (rc != SQLITE_OK) return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_WRITE : rc;
  const std::uint32_t magic = get_big_endian_32(header);
  if ((magic & ~1u) != kWalMagic) return SQLITE_IOERR_WRITE;
  *big_endian = (magic & 1u) != 0;
  const std::uint8_t* previous = header + 24;  // the WAL header's own checksum starts frame 1
  std::uint8_t previous_frame[8];
  if (header_offset > kWalHeaderBytes) {
    rc = real->pMethods->xRead(real, previous_frame, 8, header_offset - kWalFrameBytes + 16);
    if (rc != SQLITE_OK) return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_WRITE : rc;
    previous = previous_frame;
  }
  sums[0] = get_big_endian_32(previous);
  sums[1] = get_big_endian_32(previous + 4);
  return SQLITE_OK;
}

int write_frame_page(CodecFile* file, const void* buffer, sqlite3_int64 offset) {
  sqlite3_file* real = file->real;
  const sqlite3_int64 header_offset = offset - kWalFrameHeaderBytes;
  const bool whole_frame = file->has_pending_header && file->pending_offset == header_offset;
  int rc = SQLITE_OK;
  std::uint8_t* const frame = file->scratch.data();
  if (whole_frame) {
    std::memcpy(frame, file->pending_header.data(), kWalFrameHeaderBytes);
    file->has_pending_header = false;
  } else {
    // SQLite rewrites a page already in the WAL in place; it fixes the checksums at commit.
    rc = flush_pending_header(file);
    if (rc == SQLITE_OK)
      rc = real->pMethods->xRead(real, frame, kWalFrameHeaderBytes, header_offset);
    if (rc != SQLITE_OK) return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_WRITE : rc;
  }
  PageCipher::Page page(frame + kWalFrameHeaderBytes, kPageSize);
  rc = file->state->encrypt(
      get_big_endian_32(frame),
      PageCipher::ConstPage(static_cast<const std::uint8_t*>(buffer), kPageSize), page);
  if (rc != SQLITE_OK) return rc;
  if (!whole_frame) return real->pMethods->xWrite(real, page.data(), kPageSize, offset);

  std::uint32_t sums[2];
  bool big_endian = false;
  rc = checksum_start(file, header_offset, sums, &big_endian);
  if (rc != SQLITE_OK) return rc;
  add_checksum(big_endian, frame, 8, sums);
  add_checksum(big_endian, page.data(), kPageSize, sums);
  put_big_endian_32(frame + 16, sums[0]);
  put_big_endian_32(frame + 20, sums[1]);
  return real->pMethods->xWrite(real, frame, kWalFrameBytes, header_offset);
}

int wal_write(sqlite3_file* handle, const void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  if (!file->is_keyed()) return forward_write(handle, buffer, amount, offset);
  if (amount == kWalFrameHeaderBytes && is_frame_header(offset)) {
    const int rc = flush_pending_header(file);
    if (rc != SQLITE_OK) return rc;
    std::memcpy(file->pending_header.data(), buffer, kWalFrameHeaderBytes);
    file->pending_offset = offset;
    file->has_pending_header = true;
    return SQLITE_OK;
  }
  if (amount == kPageSize && is_frame_page(offset)) return write_frame_page(file, buffer, offset);
  const int rc = flush_pending_header(file);
  if (rc != SQLITE_OK) return rc;
  return forward_write(handle, buffer, amount, offset);
}

int wal_read(sqlite3_file* handle, void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  int rc = flush_pending_header(file);
  if (rc != SQLITE_OK) return rc;
  rc = forward_read(handle, buffer, amount, offset);
  if (!file->is_keyed() || amount != kPageSize || !is_frame_page(offset) || rc != SQLITE_OK) {
    return rc;
  }
  std::uint8_t number[4];
  rc = file->real->pMethods->xRead(file->real, number, 4, offset - kWalFrameHeaderBytes);
  if (rc != SQLITE_OK) {
    OPENSSL_cleanse(buffer, kPageSize);
    return rc;
  }
  return file->state->decrypt(get_big_endian_32(number),
                              PageCipher::Page(static_cast<std::uint8_t*>(buffer), kPageSize));
}

int wal_truncate(sqlite3_file* handle, sqlite3_int64 size) {
  const int rc = flush_pending_header(codec_file(handle));
  return rc != SQLITE_OK ? rc : forward_truncate(handle, size);
}

int wal_sync(sqlite3_file* handle, int flags) {
  const int rc = flush_pending_header(codec_file(handle));
  return rc != SQLITE_OK ? rc : forward_sync(handle, flags);
}

int wal_file_size(sqlite3_file* handle, sqlite3_int64* size) {
  const int rc = flush_pending_header(codec_file(handle));
  return rc != SQLITE_OK ? rc : forward_file_size(handle, size);
}

int wal_file_control(sqlite3_file* handle, int op, void* argument) {
  const int rc = flush_pending_header(codec_file(handle));
  return rc != SQLITE_OK ? rc : forward_file_control(handle, op, argument);
}

int wal_close(sqlite3_file* handle) {
  CodecFile* file = codec_file(handle);
  const int flush_rc = flush_pending_header(file);
  OPENSSL_cleanse(file->scratch.data(), file->scratch.size());
  const int rc = close_codec_file(handle);
  return flush_rc != SQLITE_OK ? flush_rc : rc;
}

}  // namespace

const sqlite3_io_methods kWalMethods = {
    2,
    wal_close,
    wal_read,
    wal_write,
    wal_truncate,
    wal_sync,
    wal_file_size,
    forward_lock,
    forward_unlock,
    forward_check_reserved_lock,
    wal_file_control,
    forward_sector_size,
    forward_device_characteristics,
    forward_shm_map,
    forward_shm_lock,
    forward_shm_barrier,
    forward_shm_unmap,
    nullptr,
    nullptr,
};

}  // namespace mirvak::codec
