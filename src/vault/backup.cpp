#include "vault/backup.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/utf8.h"
#include "platform/file_replace.h"
#include "vault/keyed_statement.h"
#include "vault/schema.h"

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The schema name of the backup while it is attached.
constexpr std::string_view kBackupSchema = "yedek";
// The header of an unencrypted SQLite database: the text and its NUL.
constexpr std::array<char, 16> kPlainHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                               'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

AppError refused_over_vault() { return AppError::other(std::string(kBackupOverVaultMessage)); }

// Whether a file written at `resolved` (a path whose links, "." and ".." are resolved) could
// touch the vault: it lies in `folder` or below it, or it is the same file as one in `folder`
// (a hard link). Compared by file identity, so that other spellings of the folder (links,
// bind mounts) are caught too. An identity that cannot be read counts as a failure, never as
// "elsewhere".
Result<bool> touches_vault_folder(const fs::path& folder, const fs::path& resolved) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return app_error_from_io(error ? error : std::make_error_code(std::errc::not_a_directory));
  }
  for (fs::path step = resolved;; step = step.parent_path()) {
    const bool present = fs::exists(step, error);
    if (error) return app_error_from_io(error);
    if (present) {
      const bool same = fs::equivalent(step, folder, error);
      if (error) return app_error_from_io(error);
      if (same) return true;
    }
    if (step.empty() || step == step.parent_path()) break;
  }

  const bool target_present = fs::exists(resolved, error);
  if (error) return app_error_from_io(error);
  if (!target_present) return false;
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const bool present = fs::exists(entries->path(), error);
    if (error) break;
    if (!present) continue;  // a link that leads nowhere is no file of the vault
    const bool same = fs::equivalent(entries->path(), resolved, error);
    if (error) break;
    if (same) return true;
  }
  if (error) return app_error_from_io(error);
  return false;
}

Result<void> run_statement(Connection& connection, std::string_view sql) {
  auto statement = connection.prepare(sql);
  if (!statement) return statement.error();
  return statement->run();
}

// Keys the attached backup, copies the vault into it and gives it the vault's user_version.
// Every statement is finalised before this returns, so the caller can detach.
Result<void> fill_attached_backup(Connection& connection, const Secret& key) {
  {
    // SQLite drops the KEY clause of ATTACH, so the codec takes the key by pragma, before the
    // attached file is first read.
    const Secret sql = keyed_statement("PRAGMA yedek.key = \"x'", key, "'\";");
    auto keyed = connection.prepare_secret(sql);
    if (!keyed) return keyed.error();
    if (auto ran = keyed->run(); !ran) return ran.error();
  }
  {
    auto exported = connection.prepare("SELECT sqlcipher_export('yedek')");
    if (!exported) return exported.error();
    if (auto row = exported->step_to_row(); !row) return row.error();
  }
  auto version = read_user_version(connection);
  if (!version) return version.error();
  return write_user_version(connection, kBackupSchema, *version);
}

// Attaches the new, empty file at `utf8_path` as "yedek", fills it, and detaches it whatever
// the filling gave. The first error wins.
Result<void> export_vault(Vault& vault, const std::string& utf8_path) {
  Connection& connection = vault.connection();
  {
    auto attach = connection.prepare("ATTACH DATABASE ?1 AS yedek");
    if (!attach) return attach.error();
    if (auto bound = attach->bind_text(1, utf8_path); !bound) return bound.error();
    if (auto ran = attach->run(); !ran) return ran.error();
  }
  auto filled = fill_attached_backup(connection, vault.key());
  auto detached = run_statement(connection, "DETACH DATABASE yedek");
  if (!filled) return filled;
  return detached;
}

// Removes a file this module made, with the rollback journal SQLite may have left beside it.
// Best effort: the error being reported is the one that matters.
void remove_written(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(fs::path(path.native() + "-journal"), ignored);
}

bool is_text_path(const fs::path& path) {
  const std::string& native = path.native();
  return native.find('\0') == std::string::npos && is_valid_utf8(native);
}

}  // namespace

Result<void> backup_vault_to(Vault& vault, const fs::path& target) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(target, error);
  if (error) return app_error_from_io(error);
  const fs::path vault_file = fs::absolute(vault.path(), error);
  if (error) return app_error_from_io(error);

  auto touches = touches_vault_folder(vault_file.parent_path(), resolved);
  if (!touches) return touches.error();
  if (*touches) return refused_over_vault();
  if (!is_text_path(resolved)) return AppError::io(std::string(kBackupPathNotTextMessage));

  // The copy is made under a name of its own beside the target (a new, empty file, as the
  // keyed attach needs), so the target keeps its earlier content until the copy is whole.
  auto written = create_file_beside(resolved);
  if (!written) return written.error();
  // The path is absolute, so SQLite never takes it for a "file:" URI.
  auto exported = export_vault(vault, written->native());
  if (exported) exported = commit_file_over(*written, resolved);
  if (!exported) remove_written(*written);
  return exported;
}

Result<void> check_backup_file(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return app_error_from_io(error);
  if (size < kSmallestBackupBytes) return AppError::other(std::string(kNotABackupMessage));

  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return app_error_from_errno(errno);
  std::array<char, kPlainHeader.size()> header{};
  errno = 0;
  const std::size_t got = std::fread(header.data(), 1, header.size(), file);
  // A file that shrank below its header since its size was read answers as a short read.
  const int read_error = got == header.size() ? 0 : (errno != 0 ? errno : EIO);
  std::fclose(file);
  if (read_error != 0) return app_error_from_errno(read_error);
  if (header == kPlainHeader) return AppError::other(std::string(kPlainDatabaseMessage));
  return ok();
}

Result<void> install_backup_file(const fs::path& source, const fs::path& vault_path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(vault_path, error);
  if (!error && fs::exists(status)) return AppError::vault_already_exists();

  // With no vault file these can only be stale, and SQLite would replay them into the copy.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    fs::remove(fs::path(vault_path.native() + suffix), error);
    if (error) return app_error_from_io(error);
  }

  auto written = create_file_beside(vault_path);
  if (!written) return written.error();
  auto copied = copy_file_content(source, *written);
  Result<bool> placed = copied ? commit_file_if_absent(*written, vault_path) : copied.error();
  if (!placed || !*placed) remove_written(*written);
  if (!placed) return placed.error();
  if (!*placed) return AppError::vault_already_exists();
  return ok();
}

}  // namespace mirvak
