/*
 * Passes SQLite's file calls on to the underlying handle in `real`, so the database, WAL and
 * journal handles need code of their own just where they differ. Lock calls also leave a trace on
 * the way: the file lock level is recorded in the wrapper, and a shared-memory lock call advances
 * the counter in the shared state. Closing ends both the underlying handle and the wrapper.
 */
#include "vault/codec/codec_file.h"

namespace mirvak::codec {
namespace {

sqlite3_file* real_of(sqlite3_file* file) { return codec_file(file)->real; }

}  // namespace

CodecState* codec_state_of(sqlite3_file* database) {
  // The method table tells the handle's kind. It is compared before the cast, because a handle of
  // another VFS has no CodecFile behind it.
  if (database == nullptr || database->pMethods != &kDatabaseMethods) return nullptr;
  return codec_file(database)->state.get();
}

int forward_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xRead(real, buffer, amount, offset);
}

int forward_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xWrite(real, buffer, amount, offset);
}

int forward_truncate(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xTruncate(real, size);
}

int forward_sync(sqlite3_file* file, int flags) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xSync(real, flags);
}

int forward_file_size(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xFileSize(real, size);
}

int forward_lock(sqlite3_file* file, int level) {
  CodecFile* codec = codec_file(file);
  const int rc = codec->real->pMethods->xLock(codec->real, level);
  // Recorded on success alone, so a refused lock (SQLITE_BUSY, say) leaves the level still held.
  // The start of an empty database relies on this field to see that no lock is held.
  if (rc == SQLITE_OK) codec->lock_level = level;
  return rc;
}

int forward_unlock(sqlite3_file* file, int level) {
  CodecFile* codec = codec_file(file);
  const int rc = codec->real->pMethods->xUnlock(codec->real, level);
  if (rc == SQLITE_OK) codec->lock_level = level;
  return rc;
}

int forward_check_reserved_lock(sqlite3_file* file, int* reserved) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xCheckReservedLock(real, reserved);
}

int forward_file_control(sqlite3_file* file, int op, void* argument) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xFileControl(real, op, argument);
}

int forward_sector_size(sqlite3_file* file) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xSectorSize(real);
}

int forward_device_characteristics(sqlite3_file* file) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xDeviceCharacteristics(real);
}

int forward_shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xShmMap(real, region, size, extend, out);
}

int forward_shm_lock(sqlite3_file* file, int offset, int count, int flags) {
  CodecFile* codec = codec_file(file);
  // Counted before the call and whatever its result: a WAL checksum remembered under the old count
  // then stops being trusted. A failed attempt costs at most a recomputation.
  if (codec->state) codec->state->note_lock_change();
  return codec->real->pMethods->xShmLock(codec->real, offset, count, flags);
}

void forward_shm_barrier(sqlite3_file* file) {
  sqlite3_file* real = real_of(file);
  real->pMethods->xShmBarrier(real);
}

int forward_shm_unmap(sqlite3_file* file, int delete_flag) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xShmUnmap(real, delete_flag);
}

int close_codec_file(sqlite3_file* file) {
  CodecFile* codec = codec_file(file);
  sqlite3_file* real = codec->real;
  // Null methods mean the underlying handle is not open, so there is nothing to close.
  const int rc = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
  // SQLite owns the memory, so the wrapper is destroyed in place and not freed; this drops its
  // share of the state.
  codec->~CodecFile();
  return rc;
}

const sqlite3_io_methods kPlainMethods = codec_methods(
    close_codec_file, forward_read, forward_write, forward_truncate, forward_file_control);

}  // namespace mirvak::codec
