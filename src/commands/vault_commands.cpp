#include "commands/vault_commands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "base/password_rule.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "commands/arguments.h"
#include "commands/extraction_job.h"
#include "commands/keychain_text.h"
#include "commands/page_json.h"
#include "commands/with_open_vault.h"
#include "vault/key/forget_stored_key.h"
#include "vault/key/key_record.h"
#include "vault/key/keychain_key.h"
#include "vault/key/password_wrap.h"
#include "vault/key/recovery_key.h"
#include "vault/stores/settings_store.h"
#include "vault/unopened_copy.h"

namespace mirvak {
namespace {

constexpr std::string_view kDatabaseFileName = "vault.db";
constexpr std::string_view kDestroyConfirmation = "KASAYI SİL";

// The answer of vault_status.
struct VaultStatus {
  bool exists = false;
  bool unlocked = false;
  std::optional<KeyMode> mode;
  std::string path;
  // The open vault's key is known to be in the credential entry, so the vault opens by itself
  // at the next start; false while locked.
  bool key_in_keychain = false;
  // A restored copy that no unlock has opened, with no key record: it may be put aside without
  // the typed confirmation of a destroy.
  bool unopened_copy = false;
  // The open vault was put into keychain mode by its first phrase unlock after a restore.
  bool restored_to_keychain = false;
};

void to_json(Json& json, const VaultStatus& status) {
  json = Json::object();
  json["exists"] = status.exists;
  json["unlocked"] = status.unlocked;
  json["mode"] = status.mode ? Json(std::string(key_mode_text(*status.mode))) : Json(nullptr);
  json["path"] = status.path;
  json["keyInKeychain"] = status.key_in_keychain;
  json["unopenedCopy"] = status.unopened_copy;
  json["restoredToKeychain"] = status.restored_to_keychain;
}

std::filesystem::path database_path(const AppState& state) {
  return state.data_dir / kDatabaseFileName;
}

std::filesystem::path record_path(const AppState& state) {
  return state.data_dir / kKeyRecordFileName;
}

AppError poisoned_lock() { return AppError::other(std::string(kPoisonedLockText)); }

// Other "kilit" when the vault lock is poisoned. Taken and released at once, so that a command
// that must not run then refuses before it derives keys or touches files.
Result<void> refuse_if_poisoned(AppState& state) {
  if (!state.current_vault.lock()) return poisoned_lock();
  return ok();
}

// Whether the database file's metadata can be read; any failure counts as no file.
bool database_exists(const std::filesystem::path& database) {
  std::error_code error;
  const auto status = std::filesystem::status(database, error);
  return !error && std::filesystem::exists(status);
}

// The database file, then the files named like it followed by "-wal" and "-shm".
std::array<std::filesystem::path, 3> database_files(const std::filesystem::path& database) {
  std::filesystem::path wal = database;
  wal += "-wal";
  std::filesystem::path shm = database;
  shm += "-shm";
  return {database, std::move(wal), std::move(shm)};
}

// Removes the database files in order. A missing file is skipped; any other failure stops at
// once with Io, the later files kept.
Result<void> remove_database_files(const std::filesystem::path& database) {
  for (const auto& path : database_files(database)) {
    std::error_code error;
    std::filesystem::remove(path, error);  // a missing file is no error
    if (error) return app_error_from_io(error);
  }
  return ok();
}

// Whether an installation settles the files of the vault first.
enum class Settle { Files, Nothing };

// Installs `vault` in place of the open one, if any, under the vault lock. With Settle::Files
// the files left "processing" are settled first, in the same hold, so that no extraction's
// write falls between the settling and the vault becoming available; a failure there closes
// `vault` and answers the error. Other "kilit" when the lock is poisoned; `vault` is closed
// then. On failure the open vault stays.
Result<void> install_vault(AppState& state, Vault vault, Settle settle) {
  auto guard = state.current_vault.lock();
  if (!guard) return poisoned_lock();
  if (settle == Settle::Files) {
    if (auto settled = settle_files_on_open(state, vault); !settled) return settled.error();
  }
  std::optional<Vault>& current = **guard;
  // Connections close only under the lock: no other user can be mid-statement.
  current.reset();
  current.emplace(std::move(vault));
  // Another vault holds another dictionary.
  state.dictionary_cache.note_change();
  return ok();
}

// Opens the existing vault with `key` and installs it in place of any open one. The opening
// runs without the vault lock. A restored copy loses its unopened mark before it can take any
// change; when the mark cannot be removed the vault is not installed. On failure the new vault
// is closed and the open one stays.
Result<void> open_vault_with_key(AppState& state, const Secret& key) {
  auto vault = Vault::open_existing(database_path(state), key);
  if (!vault) return vault.error();
  if (auto cleared = clear_unopened_copy_mark(database_path(state)); !cleared)
    return cleared.error();
  return install_vault(state, std::move(*vault), Settle::Files);
}

// Removes what a failed creation made of the database files, each as far as possible.
void discard_database_files(const std::filesystem::path& database) {
  for (const auto& path : database_files(database)) {
    std::error_code error;
    std::filesystem::remove(path, error);  // ignored: the creation's own error is answered
  }
}

// Undoes a creation that failed after the database file was made: the file holds a key whose
// phrase the user never saw, so nothing of it may stay. Failures here are ignored: the error
// that caused the clean-up is the one the user needs.
void discard_new_vault(AppState& state, std::optional<Vault> vault) {
  vault.reset();  // closed before its files go
  discard_database_files(database_path(state));
  (void)forget_stored_key(*state.credentials, record_path(state));
}

// Proves that `current` unwraps the open vault's key from the password-mode record.
Result<void> check_current_password(const std::filesystem::path& record, const Vault& vault,
                                    const std::optional<Secret>& current) {
  if (!current) return AppError::other("mevcut parola gerekli");
  auto key = unwrap_key_with_password(record, *current);
  if (!key) return key.error();
  if (!vault.key_matches(*key)) return AppError::wrong_key();
  return ok();
}

// After a phrase unlock: puts the key back into the credential entry when there is no record
// (as after a restore), or a keychain record whose entry is missing or holds another key. In
// password mode nothing is written. A failure is logged; the unlock has succeeded anyway.
// Answers where the key is now.
KeyHolding write_back_key(AppState& state, const Secret& key) {
  const auto record = record_path(state);
  auto mode = key_record_mode(record);
  if (!mode) {
    // An unreadable record is left as it is; the user's password record may be behind it.
    log_warning("anahtar zincirine geri yazılamadı: " + app_error_message(mode.error()));
    return KeyHolding::NotHeld;
  }
  if (*mode == KeyMode::Password) return KeyHolding::NotHeld;
  if (*mode == KeyMode::Keychain) {
    auto stored = read_key_from_keychain(*state.credentials);
    if (stored && stored->equals(key)) return KeyHolding::Held;
  }
  if (auto written = store_key_in_keychain(*state.credentials, record, key); !written) {
    log_warning("anahtar zincirine geri yazılamadı: " + app_error_message(written.error()));
    return KeyHolding::NotHeld;
  }
  return *mode ? KeyHolding::Held : KeyHolding::HeldSinceRestore;
}

// What the user reads when the keychain unlock fails: whether the store has no key for this
// vault or could not be asked, and what to do then.
AppError keychain_unlock_failure(const AppError& error) {
  if (error == credential_store_errors::no_entry()) {
    return told_keychain_error(
        error,
        "Kasa anahtarı bu cihazın anahtar deposunda kayıtlı değil. Kasayı kurtarma ifadenizle "
        "açın.");
  }
  return told_keychain_error(
      error,
      "Kasa anahtarı bu cihazın anahtar deposundan alınamadı: depoya ulaşılamadı ya da depo "
      "anahtarı vermedi. Anahtar deposunun (Secret Service) çalıştığından ve kilidinin açık "
      "olduğundan emin olup uygulamayı yeniden başlatın ya da kasayı kurtarma ifadenizle açın.");
}

// The refusal of a key change that would leave a copy of the key in the credential store beside
// the password record: that copy would open the vault without the password. Says why and what
// to do, with the store's own text.
AppError copy_not_shown_gone(const AppError& store_error) {
  return AppError::other(
      "Parola konamadı: kasa anahtarının işletim sisteminin anahtar deposunda kopyası kalmadığı "
      "doğrulanamadı. Orada bir kopya kalırsa kasa parolasız da açılabilir. Anahtar deposunun "
      "(Secret Service) çalıştığından emin olup yeniden deneyin. Ayrıntı: " +
      app_error_message(store_error));
}

// The refusal of a one-step removal of a vault that has been opened, or may have been.
AppError opened_vault_refusal() {
  return AppError::other(
      "Yalnızca hiç açılmamış, geri yüklenmiş bir kopya tek adımda kaldırılabilir. Bu kasayı "
      "silmek için açın ve Ayarlar › Gelişmiş bölümünde “" +
      std::string(kDestroyConfirmation) + "” yazın.");
}

// Removes the database files, the unopened mark and the stored key, in this order; stops at the
// first failure, what is left staying for a later call.
Result<void> remove_vault_files(AppState& state) {
  if (auto removed = remove_database_files(database_path(state)); !removed) return removed.error();
  if (auto cleared = clear_unopened_copy_mark(database_path(state)); !cleared)
    return cleared.error();
  return forget_stored_key(*state.credentials, record_path(state));
}

Result<VaultStatus> vault_status(CommandContext& context) {
  AppState& state = context.state;
  const auto database = database_path(state);
  VaultStatus status;
  status.exists = database_exists(database);
  auto guard = state.current_vault.lock();
  if (!guard) return poisoned_lock();
  status.unlocked = (**guard).has_value();
  auto mode = key_record_mode(record_path(state));
  if (!mode) return mode.error();
  status.mode = *mode;
  status.path = database.string();
  const KeyHolding holding = status.unlocked ? state.key_holding.load() : KeyHolding::NotHeld;
  status.key_in_keychain = holding != KeyHolding::NotHeld;
  status.restored_to_keychain = holding == KeyHolding::HeldSinceRestore;
  status.unopened_copy =
      status.exists && !status.unlocked && !status.mode && has_unopened_copy_mark(database);
  return status;
}

Result<Json> vault_create(CommandContext& context, std::optional<std::string> password_text) {
  const Secret password = password_text ? Secret::take(*password_text) : Secret();
  AppState& state = context.state;
  if (auto usable = refuse_if_poisoned(state); !usable) return usable.error();
  const auto database = database_path(state);
  if (database_exists(database)) return AppError::vault_already_exists();
  // A mark left from an earlier copy must not stand beside the new vault.
  if (auto cleared = clear_unopened_copy_mark(database_path(state)); !cleared)
    return cleared.error();

  auto fresh = new_recovery_key();
  if (!fresh) return fresh.error();
  auto created = Vault::create(database, fresh->key);
  if (!created) {
    // Past its existence check the creation may have made the file before it failed.
    if (created.error().kind() != AppError::Kind::VaultAlreadyExists) {
      discard_database_files(database);
    }
    return created.error();
  }
  // The empty text counts as no password: the key goes to the credential store. A new key has
  // never been in the store, so a password vault only tries to delete what an earlier vault left
  // there: it is made where no store can be reached too.
  auto stored = password.empty()
                    ? store_key_in_keychain(*state.credentials, record_path(state), fresh->key)
                    : wrap_key_with_password(*state.credentials, record_path(state), fresh->key,
                                             password, KeychainCopy::NotHeld);
  if (!stored) {
    discard_new_vault(state, std::move(*created));
    return told_keychain_error(
        stored.error(),
        "Kasa oluşturulamadı: kasa anahtarı bu cihazın anahtar deposuna kaydedilemedi. Anahtar "
        "deposu olmadan da kasa kurabilirsiniz: “Ek ana parola” seçeneğini açıp bir parola "
        "belirleyin; kasa o parolayla açılır.");
  }
  if (auto installed = install_vault(state, std::move(*created), Settle::Nothing); !installed) {
    discard_new_vault(state, std::nullopt);
    return installed.error();
  }
  state.key_holding = password.empty() ? KeyHolding::Held : KeyHolding::NotHeld;

  Json words = Json::array();
  for (std::string_view word : split_white_space(fresh->phrase.expose_text())) {
    words.push_back(std::string(word));
  }
  Json answer = Json::object();
  answer["recoveryPhrase"] = std::move(words);
  return answer;
}

Result<void> vault_unlock(CommandContext& context) {
  if (auto usable = refuse_if_poisoned(context.state); !usable) return usable.error();
  auto key = read_key_from_keychain(*context.state.credentials);
  if (!key) return keychain_unlock_failure(key.error());
  if (auto opened = open_vault_with_key(context.state, *key); !opened) return opened.error();
  context.state.key_holding = KeyHolding::Held;
  return ok();
}

Result<void> vault_unlock_with_password(CommandContext& context, std::string password_text) {
  const Secret password = Secret::take(password_text);
  if (auto usable = refuse_if_poisoned(context.state); !usable) return usable.error();
  auto key = unwrap_key_with_password(record_path(context.state), password);
  if (!key) return key.error();
  if (auto opened = open_vault_with_key(context.state, *key); !opened) return opened.error();
  context.state.key_holding = KeyHolding::NotHeld;
  return ok();
}

Result<void> vault_unlock_with_recovery_phrase(CommandContext& context, std::string phrase_text) {
  const Secret phrase = Secret::take(phrase_text);
  if (auto usable = refuse_if_poisoned(context.state); !usable) return usable.error();
  auto key = key_from_recovery_phrase(phrase);
  if (!key) return key.error();
  if (auto opened = open_vault_with_key(context.state, *key); !opened) return opened.error();
  context.state.key_holding = write_back_key(context.state, *key);
  return ok();
}

Result<void> vault_lock(CommandContext& context) {
  auto guard = context.state.current_vault.lock();
  if (!guard) return poisoned_lock();
  (**guard).reset();
  context.state.key_holding = KeyHolding::NotHeld;
  context.state.dictionary_cache.note_change();
  return ok();
}

Result<void> vault_set_password(CommandContext& context, std::optional<std::string> current_text,
                                std::string new_password_text) {
  const std::optional<Secret> current =
      current_text ? std::optional<Secret>(Secret::take(*current_text)) : std::nullopt;
  const Secret new_password = Secret::take(new_password_text);
  AppState& state = context.state;
  const auto record = record_path(state);
  return with_open_vault(state, [&](Vault& vault) -> Result<void> {
    if (character_count(new_password.expose_text()) < kMinPasswordChars) {
      return AppError::other("parola en az " + std::to_string(kMinPasswordChars) +
                             " karakter olmalı");
    }
    auto mode = key_record_mode(record);
    if (!mode) return mode.error();
    if (*mode == KeyMode::Password) {
      if (auto checked = check_current_password(record, vault, current); !checked) {
        return checked.error();
      }
    }
    // A password record was only ever written where the store was shown to hold no copy of the
    // key; in keychain mode, or without a record, the store may hold one.
    const KeychainCopy copy =
        *mode == KeyMode::Password ? KeychainCopy::NotHeld : KeychainCopy::Possible;
    auto wrapped =
        wrap_key_with_password(*state.credentials, record, vault.key(), new_password, copy);
    if (!wrapped && wrapped.error().kind() == AppError::Kind::Keychain) {
      // The removal may have gone part of the way: the key counts as held only when read back.
      auto stored = read_key_from_keychain(*state.credentials);
      if (!stored || !stored->equals(vault.key())) {
        state.key_holding = KeyHolding::NotHeld;
      } else if (state.key_holding == KeyHolding::NotHeld) {
        state.key_holding = KeyHolding::Held;
      }
      return copy_not_shown_gone(wrapped.error());
    }
    // Past the removal the entry is gone, whether or not the record could be written.
    if (wrapped || wrapped.error().kind() == AppError::Kind::Io) {
      state.key_holding = KeyHolding::NotHeld;
    }
    return wrapped;
  });
}

Result<void> vault_remove_password(CommandContext& context, std::string current_text) {
  const std::optional<Secret> current(Secret::take(current_text));
  AppState& state = context.state;
  const auto record = record_path(state);
  return with_open_vault(state, [&](Vault& vault) -> Result<void> {
    auto mode = key_record_mode(record);
    if (!mode) return mode.error();
    if (*mode != KeyMode::Password) return AppError::other("kasa zaten anahtar zinciri kipinde");
    if (auto checked = check_current_password(record, vault, current); !checked) {
      return checked.error();
    }
    auto stored = store_key_in_keychain(*state.credentials, record, vault.key());
    if (stored) {
      state.key_holding = KeyHolding::Held;
      return ok();
    }
    return told_keychain_error(
        stored.error(),
        "Parola kaldırılamadı: kasa anahtarı bu cihazın anahtar deposuna yazılamadı; kasa "
        "parolayla açılmaya devam ediyor. Anahtar deposunun (Secret Service) çalıştığından ve "
        "kilidinin açık olduğundan emin olup yeniden deneyin.");
  });
}

Result<Json> vault_prefs_get(CommandContext& context) {
  return with_open_vault(context.state, [](Vault& vault) -> Result<Json> {
    auto minutes = auto_lock_minutes(vault);
    if (!minutes) return minutes.error();
    Json answer = Json::object();
    answer["autoLockMinutes"] = *minutes;
    return answer;
  });
}

Result<void> vault_set_auto_lock(CommandContext& context, std::uint32_t minutes) {
  return with_open_vault(context.state,
                         [minutes](Vault& vault) { return set_auto_lock_minutes(vault, minutes); });
}

Result<void> vault_reveal(CommandContext& context) {
  const auto database = database_path(context.state);
  // The file manager is shown the folder; without this check a missing file would pass.
  std::error_code error;
  const auto status = std::filesystem::status(database, error);
  if (!error && !std::filesystem::exists(status)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (error) return AppError::other("klasör açılamadı: " + error.message());
  if (auto shown = context.app.opener.reveal_path(database); !shown) {
    return AppError::other("klasör açılamadı: " + app_error_message(shown.error()));
  }
  return ok();
}

Result<void> vault_destroy(CommandContext& context, std::string confirmation) {
  if (trim_white_space(confirmation) != kDestroyConfirmation) {
    return AppError::other("onay için “" + std::string(kDestroyConfirmation) + "” yazın");
  }
  AppState& state = context.state;
  {
    auto guard = state.current_vault.lock();
    if (!guard) return poisoned_lock();
    (**guard).reset();
  }
  state.key_holding = KeyHolding::NotHeld;
  stop_all_extractions(state);
  state.dictionary_cache.note_change();
  return remove_vault_files(state);
}

// Puts aside a restored copy that no unlock has opened: no typed confirmation, since it holds
// nothing but the backup it came from. Any other vault is refused and left as it is.
Result<void> vault_discard_restored(CommandContext& context) {
  AppState& state = context.state;
  {
    auto guard = state.current_vault.lock();
    if (!guard) return poisoned_lock();
    if ((**guard).has_value()) return opened_vault_refusal();
  }
  if (!has_unopened_copy_mark(database_path(state))) return opened_vault_refusal();
  auto mode = key_record_mode(record_path(state));
  if (!mode) return mode.error();
  if (*mode) return opened_vault_refusal();
  return remove_vault_files(state);
}

}  // namespace

void register_vault_commands(CommandTable& table) {
  table.add("vault_status", Runs::EventLoop, vault_status);
  table.add("vault_create", Runs::EventLoop, vault_create, OptionalTextArg{"password"});
  table.add("vault_unlock", Runs::EventLoop, vault_unlock);
  table.add("vault_unlock_with_password", Runs::EventLoop, vault_unlock_with_password,
            TextArg{"password"});
  table.add("vault_unlock_with_recovery_phrase", Runs::EventLoop, vault_unlock_with_recovery_phrase,
            TextArg{"phrase"});
  table.add("vault_lock", Runs::EventLoop, vault_lock);
  table.add("vault_set_password", Runs::EventLoop, vault_set_password, OptionalTextArg{"current"},
            TextArg{"newPassword"});
  table.add("vault_remove_password", Runs::EventLoop, vault_remove_password, TextArg{"current"});
  table.add("vault_prefs_get", Runs::EventLoop, vault_prefs_get);
  table.add("vault_set_auto_lock", Runs::EventLoop, vault_set_auto_lock, U32Arg{"minutes"});
  table.add("vault_reveal", Runs::EventLoop, vault_reveal);
  table.add("vault_destroy", Runs::EventLoop, vault_destroy, TextArg{"confirmation"});
  table.add("vault_discard_restored", Runs::EventLoop, vault_discard_restored);
}

}  // namespace mirvak
