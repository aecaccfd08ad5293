#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/credential_store.h"
#include "platform/secret.h"

namespace mirvak {

// The session token: an opaque text issued by the cloud at sign-in, kept only in the credential
// store (service "ai.mirvak.kasa", account "session-token"). Signed in means exactly that the
// entry exists. Nothing keeps the token in memory between operations: each reads it afresh into
// a Secret. Every failure of the store is Keychain with the store's text.

inline constexpr std::string_view kSessionTokenUser = "session-token";

// The largest token the store takes: the platform's secret limit of 2,560 bytes of UTF-16.
inline constexpr std::size_t kMaxSessionTokenUtf16Bytes = 2560;

// Orders the writers of one application's token, so that a compare-and-remove is not split by
// a sign-in. The application's state holds the one lock (CloudContext); every write of the token
// takes it.
struct SessionTokenLock {
  std::mutex mutex;
};

// The stored token, or an empty optional when none is stored.
Result<std::optional<Secret>> load_session_token(CredentialStore& store);

// Stores `token`, replacing an earlier one. A token beyond the secret limit (or not UTF-8) is
// refused before anything is written.
Result<void> store_session_token(CredentialStore& store, SessionTokenLock& lock,
                                 const Secret& token);

// Removes the stored token; succeeds when none is stored.
Result<void> delete_session_token(CredentialStore& store, SessionTokenLock& lock);

// What a 401 answer to a request made with `used` does: removes the stored token only while it
// is still `used`, so a token stored by a newer sign-in survives a late 401 of an older request.
// Succeeds without touching the store when no token or another one is stored. The comparison and
// the removal happen under `lock`, which store_session_token and delete_session_token take too.
Result<void> expire_session_token(CredentialStore& store, SessionTokenLock& lock,
                                  const Secret& used);

}  // namespace mirvak
