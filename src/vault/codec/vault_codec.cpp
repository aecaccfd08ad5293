/*
 * Prepares SQLite for encrypted vaults once per process and keeps the outcome for later callers.
 * The steps depend on their order: the allocator is installed before sqlite3_initialize, and the
 * default VFS is looked up after it so the codec can wrap it. The connection hook comes last.
 */
#include "vault/codec/vault_codec.h"

#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>

#include "vault/codec/codec_vfs.h"
#include "vault/codec/sqlcipher_export.h"
#include "vault/codec/wiping_allocator.h"

namespace mirvak {
namespace {

// SQLite runs this for each new connection, and a result other than SQLITE_OK makes that open
// fail. SQLite frees the message, so it has to come from sqlite3_mprintf.
int connection_setup(sqlite3* db, char** error, const sqlite3_api_routines*) {
  const int rc = codec::register_sqlcipher_export(db);
  if (rc != SQLITE_OK && error != nullptr) {
    *error = sqlite3_mprintf("sqlcipher_export could not be registered: %s", sqlite3_errstr(rc));
  }
  return rc;
}

std::optional<AppError> register_once() {
  if (!codec::install_wiping_allocator()) {
    return AppError::database("SQLite was started before its wiping allocator could be installed");
  }
  int rc = sqlite3_initialize();
  if (rc != SQLITE_OK) return AppError::database(sqlite3_errstr(rc));
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (base == nullptr) return AppError::database("SQLite has no default VFS");
  rc = sqlite3_vfs_register(codec::make_codec_vfs(base, kVaultCodecVfs), 0);
  if (rc != SQLITE_OK) return AppError::database(sqlite3_errstr(rc));
  // SQLite's registry of automatic extensions takes any function pointer type.
  rc = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&connection_setup));
  if (rc != SQLITE_OK) return AppError::database(sqlite3_errstr(rc));
  return std::nullopt;
}

}  // namespace

Result<void> register_vault_codec() {
  static std::once_flag once;
  static std::optional<AppError> failure;
  // Concurrent callers block here until the first has stored its outcome, so `failure` is read
  // below without a lock.
  std::call_once(once, [] { failure = register_once(); });
  if (failure) return *failure;
  return ok();
}

}  // namespace mirvak
