/*
 * Implements SQLite's file methods over heap memory, held as a list of fixed-size chunks that
 * grows on write and shrinks on truncate. SQLite supplies the handle's storage: open_memory_file
 * constructs the object in it, and memory_close destroys it, which wipes and frees the chunks.
 * Reads and writes split their range at chunk boundaries. Between calls the chunks cover the whole
 * file size, and bytes that no write has reached read as zeros.
 */
#include "vault/codec/memory_file.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace mirvak::codec {
namespace {

constexpr sqlite3_int64 kChunkBytes = 64 * 1024;

// Chunks are held by pointer and cannot be copied, so when the vector grows it moves pointers and
// leaves no copy of the content in freed memory.
struct Chunk {
  Chunk() = default;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() { OPENSSL_cleanse(bytes, sizeof bytes); }
  std::uint8_t bytes[kChunkBytes] = {};
};

struct MemoryFile {
  sqlite3_file base;  // first: SQLite sees only this
  std::vector<std::unique_ptr<Chunk>> chunks;
  sqlite3_int64 size = 0;
};

MemoryFile* memory_file(sqlite3_file* handle) { return reinterpret_cast<MemoryFile*>(handle); }

int memory_close(sqlite3_file* handle) {
  // The handle's memory belongs to SQLite, so the object is destroyed in place and not deleted.
  memory_file(handle)->~MemoryFile();
  return SQLITE_OK;
}

int memory_read(sqlite3_file* handle, void* buffer, int amount, sqlite3_int64 offset) {
  MemoryFile* file = memory_file(handle);
  auto* out = static_cast<std::uint8_t*>(buffer);
  const sqlite3_int64 end = offset + amount;
  const sqlite3_int64 available_end = std::min(end, file->size);
  sqlite3_int64 at = offset;
  while (at < available_end) {
    const sqlite3_int64 in_chunk = at % kChunkBytes;
    // A piece ends at the chunk's end or the range's end, whichever comes first: 100 bytes at
    // offset 65500 are copied as 36 bytes from chunk 0 and 64 from chunk 1.
    const sqlite3_int64 piece = std::min(kChunkBytes - in_chunk, available_end - at);
    std::memcpy(out + (at - offset), file->chunks[at / kChunkBytes]->bytes + in_chunk,
                static_cast<std::size_t>(piece));
    at += piece;
  }
  // SQLite requires the part of the buffer past the end of the file to be zeroed on a short read;
  // a read that starts past the end zeroes all of it.
  if (at < end) {
    std::memset(out + (at - offset), 0, static_cast<std::size_t>(end - at));
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int memory_write(sqlite3_file* handle, const void* buffer, int amount, sqlite3_int64 offset) {
  MemoryFile* file = memory_file(handle);
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  const sqlite3_int64 end = offset + amount;
  try {
    // Rounds up: an end of 65536 needs one chunk, 65537 needs two. Chunks are allocated before any
    // byte is copied, so a failed allocation leaves the size and content as they were. New chunks
    // start zeroed, which fills the gap when a write begins past the end.
    const auto chunks_needed = static_cast<std::size_t>((end + kChunkBytes - 1) / kChunkBytes);
    while (file->chunks.size() < chunks_needed) file->chunks.push_back(std::make_unique<Chunk>());
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  sqlite3_int64 at = offset;
  while (at < end) {
    const sqlite3_int64 in_chunk = at % kChunkBytes;
    const sqlite3_int64 piece = std::min(kChunkBytes - in_chunk, end - at);
    std::memcpy(file->chunks[at / kChunkBytes]->bytes + in_chunk, in + (at - offset),
                static_cast<std::size_t>(piece));
    at += piece;
  }
  file->size = std::max(file->size, end);
  return SQLITE_OK;
}

int memory_truncate(sqlite3_file* handle, sqlite3_int64 size) {
  MemoryFile* file = memory_file(handle);
  if (size >= file->size) return SQLITE_OK;
  // For a size of 70000 two chunks are kept, and the second is wiped below from its byte 4464 on.
  const auto chunks_kept = static_cast<std::size_t>((size + kChunkBytes - 1) / kChunkBytes);
  file->chunks.resize(chunks_kept);
  // Bytes past the new end inside the last chunk must read as zeros if the file grows again.
  if (size % kChunkBytes != 0) {
    Chunk& last = *file->chunks.back();
    OPENSSL_cleanse(last.bytes + size % kChunkBytes,
                    static_cast<std::size_t>(kChunkBytes - size % kChunkBytes));
  }
  file->size = size;
  return SQLITE_OK;
}

int memory_sync(sqlite3_file*, int) { return SQLITE_OK; }

int memory_file_size(sqlite3_file* handle, sqlite3_int64* size) {
  *size = memory_file(handle)->size;
  return SQLITE_OK;
}

// The file belongs to one connection: there is no one to lock against.
int memory_lock(sqlite3_file*, int) { return SQLITE_OK; }
int memory_unlock(sqlite3_file*, int) { return SQLITE_OK; }
int memory_check_reserved_lock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int memory_file_control(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int memory_sector_size(sqlite3_file*) { return 4096; }
int memory_device_characteristics(sqlite3_file*) {
  return SQLITE_IOCAP_POWERSAFE_OVERWRITE | SQLITE_IOCAP_SAFE_APPEND | SQLITE_IOCAP_SEQUENTIAL;
}

// Version 1: no shared memory, so SQLite never puts a temporary database in WAL mode.
const sqlite3_io_methods kMemoryMethods = {
    1,
    memory_close,
    memory_read,
    memory_write,
    memory_truncate,
    memory_sync,
    memory_file_size,
    memory_lock,
    memory_unlock,
    memory_check_reserved_lock,
    memory_file_control,
    memory_sector_size,
    memory_device_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

int memory_file_bytes() { return static_cast<int>(sizeof(MemoryFile)); }

int open_memory_file(sqlite3_file* handle, int flags, int* out_flags) {
  // The caller's storage must hold at least memory_file_bytes() bytes. Setting pMethods is what
  // lets SQLite reach memory_close later.
  auto* file = new (handle) MemoryFile();
  file->base.pMethods = &kMemoryMethods;
  if (out_flags != nullptr) *out_flags = flags;
  return SQLITE_OK;
}

}  // namespace mirvak::codec
