#include "vault/key/forget_stored_key.h"

#include <system_error>

#include "vault/key/keychain_key.h"

namespace mirvak {

Result<void> forget_stored_key(CredentialStore& store, const std::filesystem::path& record_path) {
  if (auto entry = store.open_entry(kCredentialService, kVaultKeyUser)) {
    // Ignored by design: forgetting goes on when the store is absent or refuses.
    (void)store.delete_entry(*entry);
  }
  std::error_code error;
  (void)std::filesystem::symlink_status(record_path, error);
  if (error) return ok();  // no record to remove
  std::filesystem::remove(record_path, error);
  if (error) return app_error_from_io(error);
  return ok();
}

}  // namespace mirvak
