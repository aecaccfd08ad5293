// The WAL file: frame page data is encrypted like a database page (under the page's own number),
// and every frame checksum is computed over the encrypted page, as in the main file's format.
//
// SQLite writes a frame as a 24-byte header (page number, database size, salts, checksum over
// its plaintext) followed by the page; with padding to sector boundaries it may split either at
// a sync point into two writes. The header is held back until the page has arrived whole; the
// checksum is then computed again, chained from the previous frame as it stands in the file.
// Whole-frame reads (recovery, checksum rewrites) get the file's bytes as they are, so SQLite
// checks and chains checksums over the same encrypted bytes; page reads are decrypted. A header
// written right after its whole frame was read is such a rewrite and goes to the file as it is.

#include <openssl/crypto.h>

#include <cstring>
#include <utility>

#include "vault/codec/byte_order.h"
#include "vault/codec/codec_file.h"

namespace mirvak::codec {
namespace {

constexpr std::uint32_t kWalMagic = 0x377f0682;  // low bit set: big-endian checksum words

std::uint32_t get_little_endian_32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[3]) << 24 | static_cast<std::uint32_t>(at[2]) << 16 |
         static_cast<std::uint32_t>(at[1]) << 8 | at[0];
}

// The offset of the header of the frame holding `offset` (which lies past the WAL header).
sqlite3_int64 frame_start(sqlite3_int64 offset) {
  return offset - (offset - kWalHeaderBytes) % kWalFrameBytes;
}

bool is_frame_page(sqlite3_int64 offset) {
  return offset >= kWalHeaderBytes && offset - frame_start(offset) == kWalFrameHeaderBytes;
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

// The checksum that the frame at `header_offset` continues from, and the word order.
int checksum_start(CodecFile* file, sqlite3_int64 header_offset, std::uint32_t sums[2],
                   bool* big_endian) {
  const CodecFile::WalChain& chain = file->chain;
  if (chain.valid && chain.lock_generation == file->state->lock_generation() &&
      chain.frame_offset == header_offset - kWalFrameBytes) {
    sums[0] = chain.sums[0];
    sums[1] = chain.sums[1];
    *big_endian = chain.big_endian;
    return SQLITE_OK;
  }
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

// Writes the page `image` of the frame at `header_offset`: with its held-back header as a whole
// new frame, or alone when SQLite rewrites a page already in the WAL (it fixes the checksums of
// such frames at the commit).
int write_frame_page(CodecFile* file, sqlite3_int64 header_offset, const std::uint8_t* image) {
  sqlite3_file* real = file->real;
  CodecFile::FrameAssembly& assembly = file->assembly;
  const bool new_frame =
      assembly.header_offset == header_offset && assembly.header_bytes == kWalFrameHeaderBytes;
  std::uint8_t* const frame = file->scratch.data();
  int rc = SQLITE_OK;
  if (new_frame) {
    std::memcpy(frame, assembly.header.data(), kWalFrameHeaderBytes);
  } else {
    file->chain.valid = false;
    rc = real->pMethods->xRead(real, frame, kWalFrameHeaderBytes, header_offset);
    if (rc != SQLITE_OK) return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_WRITE : rc;
  }
  assembly = {};
  PageCipher::Page page(frame + kWalFrameHeaderBytes, kPageSize);
  rc =
      file->state->encrypt(get_big_endian_32(frame), PageCipher::ConstPage(image, kPageSize), page);
  if (rc != SQLITE_OK) return rc;
  if (!new_frame) {
    return real->pMethods->xWrite(real, page.data(), kPageSize,
                                  header_offset + kWalFrameHeaderBytes);
  }

  std::uint32_t sums[2];
  bool big_endian = false;
  rc = checksum_start(file, header_offset, sums, &big_endian);
  if (rc != SQLITE_OK) return rc;
  add_checksum(big_endian, frame, 8, sums);
  add_checksum(big_endian, page.data(), kPageSize, sums);
  put_big_endian_32(frame + 16, sums[0]);
  put_big_endian_32(frame + 20, sums[1]);
  rc = real->pMethods->xWrite(real, frame, kWalFrameBytes, header_offset);
  file->chain = {rc == SQLITE_OK,
                 file->state->lock_generation(),
                 big_endian,
                 header_offset,
                 {sums[0], sums[1]}};
  return rc;
}

// A write inside the header or the page of the frame at `header_offset`; `frame_just_read`
// tells whether SQLite read that whole frame just before.
int write_frame_part(CodecFile* file, sqlite3_int64 header_offset, bool frame_just_read,
                     const std::uint8_t* bytes, int amount, sqlite3_int64 offset) {
  CodecFile::FrameAssembly& assembly = file->assembly;
  const sqlite3_int64 position = offset - header_offset;
  if (position < kWalFrameHeaderBytes) {
    if (position + amount > kWalFrameHeaderBytes) return SQLITE_IOERR_WRITE;
    if (position == 0 && amount == kWalFrameHeaderBytes && frame_just_read) {
      // A checksum rewrite: computed by SQLite over the frame's bytes as they are in the file.
      file->chain.valid = false;
      return file->real->pMethods->xWrite(file->real, bytes, amount, offset);
    }
    if (position == 0) {
      assembly = {};
      assembly.header_offset = header_offset;
    } else if (assembly.header_offset != header_offset || assembly.header_bytes != position) {
      return SQLITE_IOERR_WRITE;  // not the next piece of the header being gathered
    }
    std::memcpy(assembly.header.data() + position, bytes, static_cast<std::size_t>(amount));
    assembly.header_bytes += amount;
    return SQLITE_OK;
  }

  const sqlite3_int64 in_page = position - kWalFrameHeaderBytes;
  if (in_page + amount > kPageSize) return SQLITE_IOERR_WRITE;
  if (in_page == 0 && amount == kPageSize) return write_frame_page(file, header_offset, bytes);
  if (in_page == 0) {
    if (assembly.header_offset != header_offset) {
      assembly = {};
      assembly.header_offset = header_offset;
    }
    assembly.page_bytes = 0;
  } else if (assembly.header_offset != header_offset || assembly.page_bytes != in_page) {
    return SQLITE_IOERR_WRITE;  // not the next piece of the page being gathered
  }
  std::memcpy(file->page_pieces.data() + in_page, bytes, static_cast<std::size_t>(amount));
  assembly.page_bytes += amount;
  if (assembly.page_bytes < kPageSize) return SQLITE_OK;
  return write_frame_page(file, header_offset, file->page_pieces.data());
}

int wal_write(sqlite3_file* handle, const void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  const sqlite3_int64 last_frame_read = std::exchange(file->last_frame_read, -1);
  if (!file->is_keyed()) return forward_write(handle, buffer, amount, offset);
  if (offset < kWalHeaderBytes) {
    if (offset + amount > kWalHeaderBytes) return SQLITE_IOERR_WRITE;
    file->chain.valid = false;
    return forward_write(handle, buffer, amount, offset);
  }
  const sqlite3_int64 header_offset = frame_start(offset);
  return write_frame_part(file, header_offset, last_frame_read == header_offset,
                          static_cast<const std::uint8_t*>(buffer), amount, offset);
}

int wal_read(sqlite3_file* handle, void* buffer, int amount, sqlite3_int64 offset) {
  CodecFile* file = codec_file(handle);
  int rc = forward_read(handle, buffer, amount, offset);
  const bool whole_frame =
      amount == kWalFrameBytes && offset >= kWalHeaderBytes && frame_start(offset) == offset;
  file->last_frame_read = whole_frame && rc == SQLITE_OK ? offset : -1;
  if (!file->is_keyed() || amount != kPageSize || !is_frame_page(offset) || rc != SQLITE_OK) {
    return rc;
  }
  std::uint8_t number[4];
  rc = file->real->pMethods->xRead(file->real, number, 4, offset - kWalFrameHeaderBytes);
  if (rc != SQLITE_OK) {
    OPENSSL_cleanse(buffer, kPageSize);
    return rc;
  }
  return file->state->decrypt_wal_page(
      get_big_endian_32(number), PageCipher::Page(static_cast<std::uint8_t*>(buffer), kPageSize));
}

int wal_truncate(sqlite3_file* handle, sqlite3_int64 size) {
  CodecFile* file = codec_file(handle);
  file->chain.valid = false;
  file->assembly = {};
  return forward_truncate(handle, size);
}

int wal_close(sqlite3_file* handle) {
  CodecFile* file = codec_file(handle);
  OPENSSL_cleanse(file->scratch.data(), file->scratch.size());
  OPENSSL_cleanse(file->page_pieces.data(), file->page_pieces.size());
  return close_codec_file(handle);
}

}  // namespace

const sqlite3_io_methods kWalMethods =
    codec_methods(wal_close, wal_read, wal_write, wal_truncate, forward_file_control);

}  // namespace mirvak::codec
