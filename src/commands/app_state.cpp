/*
 * Prepares the data folder and the shared state, and manages the slots that let one command cancel
 * another's work. An operation puts its signal in a slot, a cancel takes it out and signals it,
 * and the operation drops its own signal when it ends. A poisoned lock makes each slot function
 * fail before it touches the slot.
 */
#include "commands/app_state.h"

#include <system_error>

#include "base/app_identity.h"

namespace mirvak {

Result<std::unique_ptr<AppState>> AppState::create(const DataFolders& folders, Clock& state_clock,
                                                   CredentialStore& store, CloudUrls urls) {
  auto folder = folders.app_data_dir(kAppIdentifier);
  if (!folder) return AppError::io("veri klasörü bulunamadı: " + folder.error().text());
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) return app_error_from_io(error);
  // create_directories succeeds quietly on an existing non-folder in some cases; check.
  if (!std::filesystem::is_directory(*folder, error)) {
    // An existing plain file gives false with no error code, so one is supplied here.
    return app_error_from_io(error ? error : std::make_error_code(std::errc::not_a_directory));
  }
  // The vault and its key record live here: only the owner may enter.
  std::filesystem::permissions(*folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  if (error) return app_error_from_io(error);
  auto state = std::make_unique<AppState>(std::move(*folder), state_clock, store);
  state->cloud.urls = std::move(urls);
  return state;
}

// An earlier signal is replaced without being signalled.
Result<void> put_cancel_signal(PoisonLock<std::shared_ptr<CancelSignal>>& slot,
                               std::shared_ptr<CancelSignal> signal) {
  auto guard = slot.lock();
  if (!guard) return AppError::other(std::string(kPoisonedLockText));
  **guard = std::move(signal);
  return ok();
}

Result<void> take_and_signal(PoisonLock<std::shared_ptr<CancelSignal>>& slot) {
  auto guard = slot.lock();
  if (!guard) return AppError::other(std::string(kPoisonedLockText));
  // Moving the signal out under the lock means a second cancel finds the slot empty.
  std::shared_ptr<CancelSignal> signal = std::move(**guard);
  **guard = nullptr;
  if (signal) signal->signal();
  return ok();
}

Result<void> drop_own_cancel_signal(PoisonLock<std::shared_ptr<CancelSignal>>& slot,
                                    const std::shared_ptr<CancelSignal>& own) {
  auto guard = slot.lock();
  if (!guard) return AppError::other(std::string(kPoisonedLockText));
  // This compares pointers: if B has replaced A, the end of A leaves B in place.
  if (**guard == own) **guard = nullptr;
  return ok();
}

}  // namespace mirvak
