#include "vault/vault.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "base/concat.h"
#include "base/utf8.h"
#include "vault/codec/page_format.h"
#include "vault/codec/vault_codec.h"
#include "vault/db_error.h"
#include "vault/keyed_statement.h"
#include "vault/schema.h"

namespace mirvak {
namespace {

constexpr std::string_view kKeyStatementHead = "PRAGMA key = \"x'";
constexpr std::string_view kKeyStatementTail = "'\";";

Result<void> apply_key(Connection& connection, const Secret& key) {
  const Secret sql = keyed_statement(kKeyStatementHead, key, kKeyStatementTail);
  auto statement = connection.prepare_secret(sql);
  if (!statement) return statement.error();
  return statement->run();
}

// Only the owner may read or write the vault's files. SQLite gives its -wal and -shm files the
// mode of the database file, so a new file starts empty with that mode; existing files of an
// earlier, wider mode are narrowed.
Result<void> restrict_vault_files(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
  std::error_code error;
  if (!fs::exists(path, error)) {
    if (error) return app_error_from_io(error);
    std::ofstream created(path, std::ios::binary | std::ios::app);
    if (!created) return app_error_from_errno(errno);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path file = path;
    file += suffix;
    if (!fs::exists(file, error)) {
      if (error) return app_error_from_io(error);
      continue;
    }
    fs::permissions(file, kOwnerOnly, fs::perm_options::replace, error);
    if (error) return app_error_from_io(error);
  }
  return ok();
}

// A wrong key fails here: the first read of the schema cannot decrypt page 1.
Result<void> verify_key(Connection& connection) {
  auto statement = connection.prepare("SELECT count(*) FROM sqlite_master");
  if (!statement) return statement.error();
  if (auto row = statement->step_to_row(); !row) return row.error();
  if (auto count = statement->column_int64(0); !count) return count.error();
  return ok();
}

}  // namespace

Result<Vault> Vault::open(const std::filesystem::path& path, const Secret& key) {
  if (key.size() != kVaultKeyBytes) return map_db_error("the vault key is not 32 bytes long");
  const std::string& native = path.native();
  if (native.find('\0') != std::string::npos) {
    return map_db_error("the vault path holds a NUL character");
  }
  if (!is_valid_utf8(native)) return map_db_error("the vault path is not UTF-8 text");
  if (auto registered = register_vault_codec(); !registered) return registered.error();
  if (auto restricted = restrict_vault_files(path); !restricted) return restricted.error();

  // Every failure below drops `connection`, which closes it.
  auto connection = Connection::open(native, kVaultCodecVfs);
  if (!connection) return connection.error();
  if (auto keyed = apply_key(*connection, key); !keyed) return keyed.error();
  if (auto verified = verify_key(*connection); !verified) return verified.error();
  if (auto set = connection->execute(
          "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA secure_delete = ON;");
      !set) {
    return set.error();
  }
  return Vault(std::move(*connection), path, Secret::copy_of(key.expose()));
}

Result<Vault> Vault::open_existing(const std::filesystem::path& path, const Secret& key) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return AppError::vault_missing();
  // The codec takes a file shorter than one page for a new database and would write an empty
  // vault over it: such a file is refused and left as it is.
  const auto size = std::filesystem::file_size(path, error);
  if (error) return app_error_from_io(error);
  if (size < static_cast<std::uintmax_t>(codec::kPageSize)) {
    return AppError::database(concat(
        {"kasa dosyası eksik ya da bozuk (", std::to_string(size), " bayt); dosyaya dokunulmadı"}));
  }
  auto vault = open(path, key);
  if (!vault) return vault.error();
  if (auto migrated = migrate_schema(vault->connection()); !migrated) return migrated.error();
  return vault;
}

Result<Vault> Vault::create(const std::filesystem::path& path, const Secret& key) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status)) return AppError::vault_already_exists();
  if (const auto folder = path.parent_path(); !folder.empty()) {
    std::filesystem::create_directories(folder, error);
    if (error) return app_error_from_io(error);
  }
  auto vault = open(path, key);
  if (!vault) return vault.error();
  if (auto migrated = migrate_schema(vault->connection()); !migrated) return migrated.error();
  return vault;
}

bool Vault::key_matches(const Secret& key) const { return key_.equals(key); }

}  // namespace mirvak
