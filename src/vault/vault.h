#pragma once

#include <cstddef>
#include <filesystem>

#include "base/result.h"
#include "platform/secret.h"
#include "vault/connection.h"

namespace mirvak {

// Size of the raw vault key in bytes.
inline constexpr std::size_t kVaultKeyBytes = 32;

// The one open vault: the encrypted database file "vault.db" with its connection, the path it
// was opened from and a copy of its key. Move-only. Dropping it closes the connection and wipes
// the key copy. It has no lock of its own: the shared state's vault lock serialises every use.
class Vault {
 public:
  // Opens the vault at `path` with `key` and brings its schema to the current version.
  // VaultMissing when the path's metadata cannot be read (nothing is created then); Database
  // "kasa dosyası eksik ya da bozuk (N bayt); dosyaya dokunulmadı" when the file is shorter
  // than one page (it is left as it is); WrongKey when the key does not open the file (the file
  // is not changed), Database otherwise; a failing migration leaves the schema and its version
  // as they were.
  static Result<Vault> open_existing(const std::filesystem::path& path, const Secret& key);

  // Creates a new vault at `path` with `key`, its folder with all missing parents, and gives it
  // the full schema. VaultAlreadyExists when the path's metadata can be read (nothing is
  // touched then), Io with the system's text when the folder cannot be created, Database
  // otherwise. A file created before a later failure stays on disk: removing it is the
  // caller's task.
  static Result<Vault> create(const std::filesystem::path& path, const Secret& key);

  // The opening step shared by the two above: opens (creating when missing) the file through
  // the codec, sets the key, checks it, and turns on foreign keys, write-ahead logging and
  // secure delete. The file and its -wal and -shm files are made readable and writable by the
  // owner only (Io when that fails). Neither
  // checks existence nor migrates. WrongKey when the key does not open the file, Database
  // otherwise (a path that is not UTF-8 text or holds a NUL, a key not kVaultKeyBytes long).
  static Result<Vault> open(const std::filesystem::path& path, const Secret& key);

  // Whether `key` is the key the vault was opened with (constant time).
  bool key_matches(const Secret& key) const;

  // The path the vault was opened from.
  const std::filesystem::path& path() const { return path_; }
  // The vault's key, for attaching a backup under the same key.
  const Secret& key() const { return key_; }
  // The connection, for the vault's queries. Statements made on it must be finalised before
  // the call that made them returns.
  Connection& connection() { return connection_; }

 private:
  Vault(Connection connection, std::filesystem::path path, Secret key)
      : connection_(std::move(connection)), path_(std::move(path)), key_(std::move(key)) {}

  Connection connection_;
  std::filesystem::path path_;
  Secret key_;
};

}  // namespace mirvak
