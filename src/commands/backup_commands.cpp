#include "commands/backup_commands.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/log.h"
#include "base/utf8.h"
#include "commands/with_open_vault.h"
#include "platform/local_date.h"
#include "vault/backup.h"
#include "vault/key/forget_stored_key.h"
#include "vault/key/key_record.h"
#include "vault/unopened_copy.h"

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFilterName = "Mirvak kasa yedeği";
constexpr std::string_view kSaveTitle = "Kasa yedeğini kaydet";
constexpr std::string_view kOpenTitle = "Geri yüklenecek kasa yedeğini seçin";

FileFilter backup_filter() {
  return FileFilter{std::string(kFilterName), {std::string(kBackupExtension)}};
}

// A dialog's answer that names no local file is taken as a cancel.
bool is_local_file(const fs::path& path) { return !path.empty() && path.is_absolute(); }

bool vault_file_present(const fs::path& vault_path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(vault_path, error);
  return !error && fs::exists(status);
}

// The backup: the vault must be open before the dialog shows, and still open after it; the
// vault lock is held only for the copy itself.
Result<Json> vault_backup(CommandContext& context) {
  if (auto open = with_open_vault_is_open(context.state); !open) return open.error();
  const auto chosen = context.app.dialogs.pick_save_path(
      std::string(kSaveTitle), backup_file_name(context.state.clock->now()), backup_filter());
  if (!chosen || !is_local_file(*chosen)) return Json(nullptr);
  auto written =
      with_open_vault(context.state, [&](Vault& vault) { return backup_vault_to(vault, *chosen); });
  if (!written) return written.error();
  return Json(utf8_lossy(std::string_view(chosen->native())));
}

// The restore takes no vault lock: it relies on "vault.db" being absent before the dialog and
// when the copy takes its name. The restored vault stays locked, with no stored key, until the
// user opens it with its recovery phrase; until then it carries the mark of an unopened copy.
Result<bool> vault_restore(CommandContext& context) {
  const fs::path vault_path = context.state.data_dir / "vault.db";
  if (vault_file_present(vault_path)) return AppError::vault_already_exists();
  const auto chosen =
      context.app.dialogs.pick_files(std::string(kOpenTitle), backup_filter(), false);
  if (chosen.size() != 1 || !is_local_file(chosen.front())) return false;
  if (auto checked = check_backup_file(chosen.front()); !checked) return checked.error();
  if (auto installed = install_backup_file(chosen.front(), vault_path); !installed) {
    return installed.error();
  }
  if (auto marked = mark_unopened_copy(vault_path); !marked) {
    // Without the mark the copy only counts as opened: removing it then takes the typed
    // confirmation of a destroy.
    log_warning("geri yüklenen kasa işaretlenemedi: " + app_error_message(marked.error()));
  }
  auto forgotten =
      forget_stored_key(*context.state.credentials, context.state.data_dir / kKeyRecordFileName);
  if (!forgotten) return forgotten.error();
  return true;
}

}  // namespace

std::string backup_file_name(UtcTime now) {
  return "Mirvak-Kasa-" + local_date_text(now) + "." + std::string(kBackupExtension);
}

void register_backup_commands(CommandTable& table) {
  table.add("vault_backup", Runs::Task, vault_backup);
  table.add("vault_restore", Runs::Task, vault_restore);
}

}  // namespace mirvak
