#pragma once

// The file handles of the codec VFS. Each wraps a handle of the underlying VFS (`real`, placed
// right after it in the memory SQLite provides) and differs from it only where pages pass:
// the main database file, its WAL and its rollback journal each have their own read and write.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>

#include "vault/codec/codec_state.h"
#include "vault/codec/page_format.h"

namespace mirvak::codec {

inline constexpr int kWalHeaderBytes = 32;
inline constexpr int kWalFrameHeaderBytes = 24;
inline constexpr int kWalFrameBytes = kWalFrameHeaderBytes + kPageSize;

struct CodecFile {
  sqlite3_file base;  // first: SQLite sees only this
  sqlite3_file* real = nullptr;
  // Null for files that are never encrypted (a super-journal, or a WAL or journal whose database
  // is not one of ours).
  std::shared_ptr<CodecState> state;
  int lock_level = SQLITE_LOCK_NONE;
  bool writable = false;

  // WAL only: a frame being put together from SQLite's writes. Its header is held back until
  // its page has arrived, so that the checksum can be computed over the encrypted page; a header
  // or page that SQLite splits at a sync point is gathered here piece by piece.
  struct FrameAssembly {
    sqlite3_int64 header_offset = -1;  // -1: none
    int header_bytes = 0;              // gathered so far, from the start
    int page_bytes = 0;
    std::array<std::uint8_t, kWalFrameHeaderBytes> header{};
  } assembly;
  // WAL only: the frame SQLite last read whole (it reads a frame before rewriting its header).
  sqlite3_int64 last_frame_read = -1;
  // WAL only: the checksum of the last frame written here and the header's word order, good
  // while the frame stands as written and the connection's WAL locks have not changed.
  struct WalChain {
    bool valid = false;
    std::uint64_t lock_generation = 0;
    bool big_endian = false;
    sqlite3_int64 frame_offset = 0;
    std::uint32_t sums[2] = {0, 0};
  } chain;

  // Journal only: the last record page that passed, and SQLite's checksum terms over its plain
  // and encrypted forms, to turn the record's checksum from one form into the other.
  sqlite3_int64 record_offset = -1;
  std::uint32_t record_plain_sum = 0;
  std::uint32_t record_cipher_sum = 0;

  // Room for one encrypted frame (header + page): SQLite's buffers are not ours to change.
  std::array<std::uint8_t, kWalFrameBytes> scratch{};
  // WAL only: a page whose pieces are being gathered.
  std::array<std::uint8_t, kPageSize> page_pieces{};

  bool is_keyed() const { return state && state->is_keyed(); }
};

inline CodecFile* codec_file(sqlite3_file* file) { return reinterpret_cast<CodecFile*>(file); }

extern const sqlite3_io_methods kDatabaseMethods;
extern const sqlite3_io_methods kWalMethods;
extern const sqlite3_io_methods kJournalMethods;
extern const sqlite3_io_methods kPlainMethods;

// The state of a database file opened through the codec VFS; null for any other file.
CodecState* codec_state_of(sqlite3_file* database);

// Calls shared by every kind: they pass straight to the underlying handle.
int forward_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset);
int forward_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset);
int forward_truncate(sqlite3_file* file, sqlite3_int64 size);
int forward_sync(sqlite3_file* file, int flags);
int forward_file_size(sqlite3_file* file, sqlite3_int64* size);
int forward_lock(sqlite3_file* file, int level);
int forward_unlock(sqlite3_file* file, int level);
int forward_check_reserved_lock(sqlite3_file* file, int* reserved);
int forward_file_control(sqlite3_file* file, int op, void* argument);
int forward_sector_size(sqlite3_file* file);
int forward_device_characteristics(sqlite3_file* file);
int forward_shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** out);
int forward_shm_lock(sqlite3_file* file, int offset, int count, int flags);
void forward_shm_barrier(sqlite3_file* file);
int forward_shm_unmap(sqlite3_file* file, int delete_flag);
// Closes the underlying handle and ends the wrapper's life.
int close_codec_file(sqlite3_file* file);

// The methods of one kind of handle: its own close, read and write (and truncate), the
// forwarding calls for everything else. Version 2: shared memory for WAL, no memory mapping
// (pages must pass through read and write).
constexpr sqlite3_io_methods codec_methods(
    int (*close)(sqlite3_file*), int (*read)(sqlite3_file*, void*, int, sqlite3_int64),
    int (*write)(sqlite3_file*, const void*, int, sqlite3_int64),
    int (*truncate)(sqlite3_file*, sqlite3_int64), int (*file_control)(sqlite3_file*, int, void*)) {
  return {2,
          close,
          read,
          write,
          truncate,
          forward_sync,
          forward_file_size,
          forward_lock,
          forward_unlock,
          forward_check_reserved_lock,
          file_control,
          forward_sector_size,
          forward_device_characteristics,
          forward_shm_map,
          forward_shm_lock,
          forward_shm_barrier,
          forward_shm_unmap,
          nullptr,
          nullptr};
}

}  // namespace mirvak::codec
