/*
 * Builds an SQLite VFS that opens files through another one and wraps their handles. Opening picks
 * the method table by file kind: a main database gets a new codec state, its WAL and rollback
 * journal share that state, and other named files pass through unencrypted. Temporary files go to
 * memory instead and never reach the base VFS. The remaining calls are handed to the base, which
 * is kept in pAppData.
 */
#include "vault/codec/codec_vfs.h"

#include <algorithm>
#include <new>

#include "vault/codec/codec_file.h"
#include "vault/codec/memory_file.h"

namespace mirvak::codec {
namespace {

// Temporary files can hold plain database content, so these kinds are kept off the disk.
constexpr int kTemporaryFlags = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                                SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

// Rounds up to a multiple of 8, keeping what follows aligned: 61 becomes 68, then 64 once the low
// three bits are cleared; 64 stays 64.
constexpr int round_up_8(int value) { return (value + 7) & ~7; }

sqlite3_vfs* base_of(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// A journal or WAL shares the state of its database when that database is one of ours.
std::shared_ptr<CodecState> database_state_for(const char* name) {
  // SQLite finds the database from the name it passed to xOpen for a journal or WAL, so `name`
  // must be that very pointer, not a copy of its text.
  sqlite3_file* database = sqlite3_database_file_object(name);
  if (database == nullptr || database->pMethods != &kDatabaseMethods) return nullptr;
  return codec_file(database)->state;
}

int codec_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* handle, int flags,
               int* out_flags) {
  // SQLite passes a null name for a temporary file, so either sign is enough.
  if (name == nullptr || (flags & kTemporaryFlags) != 0) {
    return open_memory_file(handle, flags, out_flags);
  }
  sqlite3_vfs* base = base_of(vfs);
  // Built in the memory SQLite allocated, szOsFile bytes long; close_codec_file() or the failure
  // path below ends its life.
  auto* file = new (handle) CodecFile();
  file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(handle) +
                                               round_up_8(sizeof(CodecFile)));
  const int rc = base->xOpen(base, name, file->real, flags, out_flags);
  if (rc != SQLITE_OK) {
    // An xOpen that fails may still have set the methods, and SQLite's rule is that such a handle
    // must be closed.
    if (file->real->pMethods != nullptr) file->real->pMethods->xClose(file->real);
    file->~CodecFile();
    // SQLite calls xClose on a handle with methods even after a failed open; null keeps it from
    // closing the destroyed wrapper.
    handle->pMethods = nullptr;
    return rc;
  }
  file->writable = (flags & SQLITE_OPEN_READWRITE) != 0;
  // The base may have opened the file read-only although read-write was asked for. An empty
  // database is not started through such a handle.
  if (out_flags != nullptr && (*out_flags & SQLITE_OPEN_READONLY) != 0) file->writable = false;
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
    // Made after the open has succeeded, since the state reads the salt through this underlying
    // handle.
    file->state = std::make_shared<CodecState>(file->real);
    handle->pMethods = &kDatabaseMethods;
  } else if ((flags & SQLITE_OPEN_WAL) != 0) {
    // Null when the database is not one of ours; the WAL then counts as unkeyed.
    file->state = database_state_for(name);
    handle->pMethods = &kWalMethods;
  } else if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) {
    file->state = database_state_for(name);
    handle->pMethods = &kJournalMethods;
  } else {
    handle->pMethods = &kPlainMethods;
  }
  return SQLITE_OK;
}

int codec_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  // The base is passed as its own first argument, here and in the calls below, because its methods
  // expect their own VFS object and not this wrapper.
  return base_of(vfs)->xDelete(base_of(vfs), name, sync_dir);
}
int codec_access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
  return base_of(vfs)->xAccess(base_of(vfs), name, flags, result);
}
int codec_full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return base_of(vfs)->xFullPathname(base_of(vfs), name, size, out);
}
void* codec_dl_open(sqlite3_vfs* vfs, const char* name) {
  return base_of(vfs)->xDlOpen(base_of(vfs), name);
}
void codec_dl_error(sqlite3_vfs* vfs, int size, char* out) {
  base_of(vfs)->xDlError(base_of(vfs), size, out);
}
void (*codec_dl_sym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
  return base_of(vfs)->xDlSym(base_of(vfs), library, symbol);
}
void codec_dl_close(sqlite3_vfs* vfs, void* library) {
  base_of(vfs)->xDlClose(base_of(vfs), library);
}
int codec_randomness(sqlite3_vfs* vfs, int size, char* out) {
  return base_of(vfs)->xRandomness(base_of(vfs), size, out);
}
int codec_sleep(sqlite3_vfs* vfs, int microseconds) {
  return base_of(vfs)->xSleep(base_of(vfs), microseconds);
}
int codec_current_time(sqlite3_vfs* vfs, double* out) {
  return base_of(vfs)->xCurrentTime(base_of(vfs), out);
}
int codec_get_last_error(sqlite3_vfs* vfs, int size, char* out) {
  return base_of(vfs)->xGetLastError(base_of(vfs), size, out);
}
int codec_current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return base_of(vfs)->xCurrentTimeInt64(base_of(vfs), out);
}
int codec_set_system_call(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
  return base_of(vfs)->xSetSystemCall(base_of(vfs), name, call);
}
sqlite3_syscall_ptr codec_get_system_call(sqlite3_vfs* vfs, const char* name) {
  return base_of(vfs)->xGetSystemCall(base_of(vfs), name);
}
const char* codec_next_system_call(sqlite3_vfs* vfs, const char* name) {
  return base_of(vfs)->xNextSystemCall(base_of(vfs), name);
}

}  // namespace

sqlite3_vfs* make_codec_vfs(sqlite3_vfs* base, const char* name) {
  auto* vfs = new sqlite3_vfs{};
  // Capped at 3, the newest interface filled in here, and no higher than the base's, whose later
  // methods may not exist.
  vfs->iVersion = std::min(base->iVersion, 3);
  // SQLite allocates a handle before xOpen chooses its kind, so the size must fit both. With a
  // wrapper of 100 bytes and a base handle of 120, wrapping needs 104 + 120 = 224; a memory file
  // of 300 would raise the size to 300.
  vfs->szOsFile = std::max(round_up_8(sizeof(CodecFile)) + base->szOsFile, memory_file_bytes());
  vfs->mxPathname = base->mxPathname;
  vfs->zName = name;
  vfs->pAppData = base;
  vfs->xOpen = codec_open;
  vfs->xDelete = codec_delete;
  vfs->xAccess = codec_access;
  vfs->xFullPathname = codec_full_pathname;
  // A base built without extension loading leaves these null; passing that on keeps SQLite from
  // reaching a null call through the wrapper.
  vfs->xDlOpen = base->xDlOpen != nullptr ? codec_dl_open : nullptr;
  vfs->xDlError = base->xDlError != nullptr ? codec_dl_error : nullptr;
  vfs->xDlSym = base->xDlSym != nullptr ? codec_dl_sym : nullptr;
  vfs->xDlClose = base->xDlClose != nullptr ? codec_dl_close : nullptr;
  vfs->xRandomness = codec_randomness;
  vfs->xSleep = codec_sleep;
  vfs->xCurrentTime = codec_current_time;
  vfs->xGetLastError = codec_get_last_error;
  // These fields exist in the base from versions 2 and 3 on, so they are neither offered nor
  // called below that.
  if (vfs->iVersion >= 2) vfs->xCurrentTimeInt64 = codec_current_time_int64;
  if (vfs->iVersion >= 3) {
    vfs->xSetSystemCall = codec_set_system_call;
    vfs->xGetSystemCall = codec_get_system_call;
    vfs->xNextSystemCall = codec_next_system_call;
  }
  return vfs;
}

}  // namespace mirvak::codec
