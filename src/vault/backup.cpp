#include "vault/backup.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "base/concat.h"
#include "base/hex.h"
#include "base/utf8.h"
#include "platform/file_replace.h"
#include "platform/random.h"
#include "vault/key/digests.h"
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

// The parts of a backup's temporary name after the target's name.
constexpr std::size_t kKeptNameBytes = 200;
constexpr std::size_t kNonceDigits = 8;
constexpr std::size_t kTagBytes = 8;
constexpr std::size_t kTagDigits = 2 * kTagBytes;
// SQLite's side files of a database file; an attached backup being written has its journal.
constexpr std::array<std::string_view, 3> kSideFileSuffixes = {"-journal", "-wal", "-shm"};

// The target's name cut to kKeptNameBytes at a character boundary, so that the temporary name
// and its side files keep within the 255 bytes of a file name.
std::string_view kept_name(std::string_view name) {
  std::size_t kept = std::min(name.size(), kKeptNameBytes);
  while (kept > 0 && kept < name.size() &&
         (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
    --kept;
  }
  return name.substr(0, kept);
}

// The tag that marks a temporary name as one this vault's backups made.
Result<std::string> leftover_tag(const Secret& key, std::string_view kept,
                                 std::string_view nonce_digits) {
  using namespace std::string_view_literals;
  const std::string message =
      concat({"mirvak kasa yedeği geçici dosyası"sv, "\0"sv, kept, "\0"sv, nonce_digits});
  auto mac = hmac_sha256(
      key, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
  if (!mac) return AppError::other("yedeğin geçici dosya adı oluşturulamadı");
  return hex_encode(std::span<const std::uint8_t>(mac->data(), kTagBytes));
}

bool is_lower_hex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whether `name` is a backup's temporary name under `key`, or a side file of one.
bool is_backup_leftover(const Secret& key, std::string_view name) {
  for (std::string_view suffix : kSideFileSuffixes) {
    if (name.ends_with(suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  constexpr std::size_t kTail = 1 + kNonceDigits + 1 + kTagDigits;
  // The cut name may be empty: "." and the tail alone.
  if (name.size() < 1 + kTail || name.front() != '.') return false;
  const std::string_view tail = name.substr(name.size() - kTail);
  const std::string_view nonce = tail.substr(1, kNonceDigits);
  const std::string_view tag = tail.substr(2 + kNonceDigits);
  if (tail[0] != '.' || tail[1 + kNonceDigits] != '.' || !is_lower_hex(nonce) ||
      !is_lower_hex(tag)) {
    return false;
  }
  const std::string_view kept = name.substr(1, name.size() - 1 - kTail);
  auto expected = leftover_tag(key, kept, nonce);
  return expected &&
         same_bytes_in_constant_time(
             std::span(reinterpret_cast<const std::uint8_t*>(expected->data()), expected->size()),
             std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
}

// Removes what backups of this vault killed part-way left in `folder`: only regular files whose
// names carry this vault's tag. Best effort: a leftover that cannot be listed or removed does not
// stop a new backup.
void remove_backup_leftovers(const Secret& key, const fs::path& folder) {
  std::vector<fs::path> leftovers;
  std::error_code error;
  for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    if (!is_backup_leftover(key, entries->path().filename().native())) continue;
    std::error_code status_error;
    const fs::file_status status = entries->symlink_status(status_error);
    if (!status_error && fs::is_regular_file(status)) leftovers.push_back(entries->path());
  }
  for (const fs::path& leftover : leftovers) {
    std::error_code ignored;
    fs::remove(leftover, ignored);
  }
}

// A new, empty, owner-only file under a fresh backup temporary name beside `target`.
Result<fs::path> create_backup_file(const Secret& key, const fs::path& target) {
  std::array<std::uint8_t, 4> nonce_bytes{};
  if (auto filled = fill_random(nonce_bytes); !filled) return filled.error();
  const std::uint32_t nonce = static_cast<std::uint32_t>(nonce_bytes[0]) << 24 |
                              static_cast<std::uint32_t>(nonce_bytes[1]) << 16 |
                              static_cast<std::uint32_t>(nonce_bytes[2]) << 8 | nonce_bytes[3];
  auto path = backup_temporary_path(key, target, nonce);
  if (!path) return path.error();
  if (auto created = create_new_file(*path); !created) return created.error();
  return *path;
}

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
  // The copy goes to a new file that is removed on failure, so it needs no rollback journal on
  // disk: no side file beside it is ever written. Held exclusively, SQLite looks for side files
  // left at its names only at the first read, and not again while another user puts links there.
  for (std::string_view pragma :
       {"PRAGMA yedek.locking_mode = EXCLUSIVE", "PRAGMA yedek.journal_mode = MEMORY"}) {
    if (auto set = run_statement(connection, pragma); !set) return set.error();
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

// SQLite's texts of the failures to open or remove a file: the backup file itself (a path too
// long for SQLite, the file replaced meanwhile by someone else's link or file) or a side file
// that another user put at its names in a shared folder.
bool is_file_failure(const AppError& error) {
  return error.kind() == AppError::Kind::Database &&
         (error.text().starts_with("unable to open database") || error.text() == "disk I/O error");
}

AppError unopenable_backup_file(const AppError& error) {
  return AppError::other(
      "Yedek kaydedilemedi: seçilen klasörde yedek dosyası açılamadı. Yedeği kendi "
      "klasörlerinizden birine (örneğin Belgeler) kaydederek yeniden deneyin. Ayrıntı: " +
      error.text());
}

// Attaches the new, empty file at `utf8_path` as "yedek", fills it, and detaches it whatever
// the filling gave. The first error wins.
Result<void> export_vault(Vault& vault, const std::string& utf8_path) {
  Connection& connection = vault.connection();
  {
    auto attach = connection.prepare("ATTACH DATABASE ?1 AS yedek");
    if (!attach) return attach.error();
    if (auto bound = attach->bind_text(1, utf8_path); !bound) return bound.error();
    if (auto ran = attach->run(); !ran) return unopenable_backup_file(ran.error());
  }
  auto filled = fill_attached_backup(connection, vault.key());
  auto detached = run_statement(connection, "DETACH DATABASE yedek");
  if (!filled && is_file_failure(filled.error())) return unopenable_backup_file(filled.error());
  if (!filled) return filled;
  return detached;
}

// Removes a file this module made, with the side files SQLite may have left beside it.
// Best effort: the error being reported is the one that matters.
void remove_written(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  for (std::string_view suffix : kSideFileSuffixes) {
    fs::remove(fs::path(concat({path.native(), suffix})), ignored);
  }
}

bool is_text_path(const fs::path& path) {
  const std::string& native = path.native();
  return native.find('\0') == std::string::npos && is_valid_utf8(native);
}

}  // namespace

Result<void> backup_vault_to(Vault& vault, const fs::path& target) {
  std::error_code error;
  // Where a link leads, only to refuse a target that reaches the vault.
  const fs::path resolved = fs::weakly_canonical(target, error);
  if (error) return app_error_from_io(error);
  // The entry that is written: the folder resolved, the name as it is, so that a link at the
  // name is replaced itself and what it leads to is never written.
  const fs::path name = target.filename();
  fs::path entry = resolved;
  if (!name.empty() && name != "." && name != "..") {
    entry = fs::weakly_canonical(target.parent_path(), error) / name;
    if (error) return app_error_from_io(error);
  }
  const fs::path vault_file = fs::absolute(vault.path(), error);
  if (error) return app_error_from_io(error);

  for (const fs::path& reached : {resolved, entry}) {
    auto touches = touches_vault_folder(vault_file.parent_path(), reached);
    if (!touches) return touches.error();
    if (*touches) return refused_over_vault();
  }
  if (!is_text_path(entry)) return AppError::io(std::string(kBackupPathNotTextMessage));

  // A backup killed part-way left its temporary file and journal; a stale journal of a name
  // could also be replayed by SQLite into a new file of that name.
  remove_backup_leftovers(vault.key(), entry.parent_path());
  // The copy is made under a name of its own beside the target (a new, empty file, as the
  // keyed attach needs), so the target keeps its earlier content until the copy is whole.
  auto written = create_backup_file(vault.key(), entry);
  if (!written) return written.error();
  // The path is absolute, so SQLite never takes it for a "file:" URI.
  auto exported = export_vault(vault, written->native());
  if (exported) exported = commit_file_over(*written, entry);
  if (!exported) remove_written(*written);
  return exported;
}

Result<fs::path> backup_temporary_path(const Secret& key, const fs::path& target,
                                       std::uint32_t nonce) {
  const std::string nonce_digits = hex_encode(std::array<std::uint8_t, 4>{
      static_cast<std::uint8_t>(nonce >> 24), static_cast<std::uint8_t>(nonce >> 16),
      static_cast<std::uint8_t>(nonce >> 8), static_cast<std::uint8_t>(nonce)});
  const fs::path name = target.filename();
  const std::string_view kept = kept_name(name.native());
  auto tag = leftover_tag(key, kept, nonce_digits);
  if (!tag) return tag.error();
  return target.parent_path() / concat({".", kept, ".", nonce_digits, ".", *tag});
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

  // A restore killed part-way left its whole copy under a temporary name.
  remove_leftovers_beside(vault_path);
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
