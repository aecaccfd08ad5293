#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "account/cloud_context.h"
#include "account/pending_login.h"
#include "base/cancel_signal.h"
#include "base/result.h"
#include "commands/extraction_record.h"
#include "commands/poison_lock.h"
#include "masking/dictionary_cache.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/data_folders.h"
#include "vault/vault.h"

namespace mirvak {

// Where the open vault's key is known to be.
enum class KeyHolding {
  NotHeld,  // in no credential entry
  Held,     // in the credential entry
  // In the entry, put there by a phrase unlock of a vault that had no key record, as after a
  // restore: it now opens without any password it had, which the page tells.
  HeldSinceRestore,
};

// The one shared state of the application, created at set-up and alive until the process ends.
struct AppState {
  // The application data folder; holds "vault.db" and "vault.key.json". Never changes.
  std::filesystem::path data_dir;
  // The open vault; empty means locked.
  PoisonLock<std::optional<Vault>> current_vault;
  // Whether the open vault's key is known to be in the credential entry: set by the commands
  // that open the vault or change how its key is held, from what they found or wrote.
  std::atomic<KeyHolding> key_holding{KeyHolding::NotHeld};
  PoisonLock<std::shared_ptr<CancelSignal>> login_cancel;
  // The sign-in in progress; taken by one sign-in operation at a time.
  PoisonLock<std::optional<PendingLogin>> pending_login;
  PoisonLock<std::shared_ptr<CancelSignal>> reply_cancel;
  // The compiled party-name dictionary of the open vault, kept between maskings. Told of every
  // change of the stored dictionary and of every vault installed or locked.
  DictionaryCache dictionary_cache;
  // The clock that stamps stored times. Never null.
  Clock* clock;
  // The store that holds the vault key and the session token. Never null.
  CredentialStore* credentials;
  // Where the cloud lives and the lock of the session token's writers. create sets the
  // addresses; a state made directly has empty ones until they are set.
  CloudContext cloud;
  // The background extractions of this state's vault (commands/extraction_job.h).
  ExtractionRecord extractions;

  // REQUIRES: `clock` and `credentials` outlive the state.
  AppState(std::filesystem::path folder, Clock& state_clock, CredentialStore& store)
      : data_dir(std::move(folder)), clock(&state_clock), credentials(&store) {}

  // Asks `folders` for the data folder of the application and creates it with its parents;
  // the folder itself is made accessible to the owner only. The cloud calls go to `urls`.
  // Io holding "veri klasörü bulunamadı: {}" when it cannot be named; Io with the system's text
  // when it cannot be created.
  // REQUIRES: `clock` and `credentials` outlive the state.
  static Result<std::unique_ptr<AppState>> create(const DataFolders& folders, Clock& clock,
                                                  CredentialStore& credentials, CloudUrls urls);
};

// Puts `signal` into a cancellation slot, dropping the slot's reference to any earlier one.
// Other holding "kilit" when the slot's lock is poisoned.
Result<void> put_cancel_signal(PoisonLock<std::shared_ptr<CancelSignal>>& slot,
                               std::shared_ptr<CancelSignal> signal);

// Takes the signal out of a cancellation slot and signals it once; an empty slot is a no-op.
// Other holding "kilit" when the slot's lock is poisoned.
Result<void> take_and_signal(PoisonLock<std::shared_ptr<CancelSignal>>& slot);

// Empties a cancellation slot only while it still holds `own`: an operation that ends must not
// take away the signal of a newer one, which could then no longer be cancelled. Other holding
// "kilit" when the slot's lock is poisoned.
Result<void> drop_own_cancel_signal(PoisonLock<std::shared_ptr<CancelSignal>>& slot,
                                    const std::shared_ptr<CancelSignal>& own);

// The text of a poisoned lock met by the vault lifecycle commands and the cancellation slots.
inline constexpr std::string_view kPoisonedLockText = "kilit";
// The text of a poisoned vault lock met through with_open_vault.
inline constexpr std::string_view kPoisonedVaultText = "kasa kilidi zehirlenmiş";

}  // namespace mirvak
