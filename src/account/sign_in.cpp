/*
 * Runs a browser sign-in in two steps. start_sign_in prepares the secrets, the listener and the
 * URL to open; finish_sign_in takes over that attempt, waits for the callback, trades its code for
 * a token, stores it and loads the profile. The first error ends either step.
 */
#include "account/sign_in.h"

#include "account/profile_fetch.h"
#include "account/session_token.h"
#include "account/sign_in_url.h"
#include "account/token_exchange.h"

namespace mirvak {

Result<SignInStart> start_sign_in(std::string_view web_base) {
  auto secrets = pkce_pair();
  if (!secrets) return secrets.error();
  // Opened before the URL is built, because the redirect address in it carries the listener's
  // port.
  auto listener = LoopbackListener::open();
  if (!listener) return listener.error();
  auto url = sign_in_url(web_base, secrets->challenge, loopback_redirect_uri(listener->port()),
                         secrets->state);
  if (!url) return url.error();
  return SignInStart{
      PendingLogin{std::move(*listener), std::move(*secrets), std::make_shared<CancelSignal>()},
      std::move(*url)};
}

Result<AccountProfile> finish_sign_in(PendingLogin attempt, CloudContext& cloud,
                                      CredentialStore& store, const Clock& clock,
                                      const LoopbackTimeouts& timeouts) {
  auto callback = serve_loopback_callback(attempt.listener, *attempt.cancel, attempt.secrets.state,
                                          clock, timeouts);
  if (!callback) return callback.error();
  // Built while the listener is still open, from the same port as in start_sign_in, so both steps
  // name the same address.
  const std::string redirect_uri = loopback_redirect_uri(attempt.listener.port());
  attempt.listener.close();

  // The server answers only this attempt's state; checked again where the decision is made.
  if (callback->state != attempt.secrets.state) {
    return AppError::sign_in("yanıt bu girişe ait değil");
  }
  // A denied callback has an empty code, so it must leave before the exchange.
  if (callback->kind == LoopbackCallback::Kind::Denied) {
    return AppError::sign_in("tarayıcıda vazgeçildi");
  }
  auto token =
      exchange_sign_in_code(cloud.urls.api, callback->code, attempt.secrets.verifier, redirect_uri);
  if (!token) return token.error();
  // Stored before the profile is fetched: if that fetch fails, the caller gets its error but the
  // token stays stored.
  if (auto stored = store_session_token(store, cloud.token_lock, *token); !stored) {
    return stored.error();
  }
  return fetch_account_profile(cloud.urls.api, *token);
}

}  // namespace mirvak
