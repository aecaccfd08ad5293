/*
 * Reads, writes and removes the one token entry of the credential store, opening it afresh for
 * each operation. The writers hold the lock across opening and changing the entry;
 * load_session_token takes none, so expire_session_token can call it while holding the mutex.
 */
#include "account/session_token.h"

#include "base/utf8.h"

namespace mirvak {
namespace {

Result<CredentialEntry> token_entry(CredentialStore& store) {
  return store.open_entry(kCredentialService, kSessionTokenUser);
}

// The caller must hold the lock. The mutex is not recursive, so expire_session_token comes here
// instead of calling delete_session_token.
Result<void> delete_locked(CredentialStore& store) {
  auto entry = token_entry(store);
  if (!entry) return entry.error();
  return store.delete_entry(*entry);
}

}  // namespace

Result<std::optional<Secret>> load_session_token(CredentialStore& store) {
  auto entry = token_entry(store);
  if (!entry) return entry.error();
  return store.get_secret(*entry);
}

Result<void> store_session_token(CredentialStore& store, SessionTokenLock& lock,
                                 const Secret& token) {
  if (!is_valid_utf8(token.expose_text())) return credential_store_errors::not_text();
  // Two bytes for each UTF-16 unit: 1280 units make 2560 and pass, 1281 make 2562 and are refused.
  if (2 * utf16_length(token.expose_text()) > kMaxSessionTokenUtf16Bytes) {
    return credential_store_errors::name_too_long("password", kMaxSessionTokenUtf16Bytes);
  }
  std::lock_guard held(lock.mutex);
  auto entry = token_entry(store);
  if (!entry) return entry.error();
  return store.set_secret(*entry, token);
}

Result<void> delete_session_token(CredentialStore& store, SessionTokenLock& lock) {
  std::lock_guard held(lock.mutex);
  return delete_locked(store);
}

Result<void> expire_session_token(CredentialStore& store, SessionTokenLock& lock,
                                  const Secret& used) {
  std::lock_guard held(lock.mutex);
  auto stored = load_session_token(store);
  if (!stored) return stored.error();
  if (!*stored || !(*stored)->equals(used)) return ok();
  return delete_locked(store);
}

}  // namespace mirvak
