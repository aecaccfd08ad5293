#include "vault/vault.h"

#include <string>
#include <string_view>
#include <system_error>

#include "base/utf8.h"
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

  // Every failure below drops `connection`, which closes it.
  auto connection = Connection::open(native);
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
