#pragma once

#include <type_traits>
#include <utility>

#include "commands/app_state.h"

namespace mirvak {

// Runs `operation(vault)` on the open vault under the vault lock, held for the whole operation,
// and answers its Result unchanged. VaultLocked when no vault is open, Other holding
// "kasa kilidi zehirlenmiş" when the lock is poisoned; the operation does not run then.
// An exception leaving `operation` poisons the lock and propagates.
template <class Operation>
auto with_open_vault(AppState& state, Operation&& operation)
    -> std::invoke_result_t<Operation, Vault&> {
  auto guard = state.current_vault.lock();
  if (!guard) return AppError::other(std::string(kPoisonedVaultText));
  std::optional<Vault>& vault = **guard;
  if (!vault.has_value()) return AppError::vault_locked();
  return std::forward<Operation>(operation)(*vault);
}

// Success when a vault is open; lets a command refuse before it shows a dialog.
inline Result<void> with_open_vault_is_open(AppState& state) {
  auto guard = state.current_vault.lock();
  if (!guard) return AppError::other(std::string(kPoisonedVaultText));
  if (!(**guard).has_value()) return AppError::vault_locked();
  return ok();
}

}  // namespace mirvak
