#pragma once

#include <string>
#include <string_view>

#include "account/account_profile.h"
#include "account/cloud_context.h"
#include "account/loopback_server.h"
#include "account/pending_login.h"
#include "base/result.h"
#include "platform/clock.h"
#include "platform/credential_store.h"

namespace mirvak {

// The browser sign-in, from the secrets of an attempt to the stored session token.
//
//   auto start = start_sign_in(cloud.urls.web);      // open start->url in the browser
//   auto profile = finish_sign_in(std::move(start->attempt), cloud, store, clock);

// A new browser sign-in attempt and the address of its sign-in page.
struct SignInStart {
  PendingLogin attempt;
  std::string url;
};

// The answer of account_login_begin.
struct LoginStart {
  std::string url;
};

// Makes the attempt's secrets, opens its loopback listener and forms its sign-in URL under
// `web_base`. Io with the system's text when the listener cannot be opened; the sign_in_url
// error when the web base forms no web address (the listener is closed again).
Result<SignInStart> start_sign_in(std::string_view web_base);

// Waits for the browser to come back to the attempt's listener, exchanges the code for the
// session token with the cloud API under `cloud.urls.api`, stores it in `store` (under
// `cloud.token_lock`) and answers the account's profile. The attempt is
// released (listener closed, verifier wiped) before it returns, whatever the outcome.
// Failures: the waiting errors of serve_loopback_callback; SignIn "tarayıcıda vazgeçildi" when
// the sign-in was given up in the browser; the errors of exchange_sign_in_code (nothing is
// stored then); the store's Keychain error; the errors of fetch_account_profile (the token
// stays stored then).
Result<AccountProfile> finish_sign_in(PendingLogin attempt, CloudContext& cloud,
                                      CredentialStore& store, const Clock& clock,
                                      const LoopbackTimeouts& timeouts = {});

}  // namespace mirvak
