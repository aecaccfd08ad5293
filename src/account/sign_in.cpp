#include "account/sign_in.h"

#include "account/sign_in_url.h"

namespace mirvak {

Result<SignInStart> start_sign_in(std::string_view web_base) {
  auto secrets = pkce_pair();
  if (!secrets) return secrets.error();
  auto listener = LoopbackListener::open();
  if (!listener) return listener.error();
  auto url = sign_in_url(web_base, secrets->challenge, loopback_redirect_uri(listener->port()),
                         secrets->state);
  if (!url) return url.error();
  return SignInStart{
      PendingLogin{std::move(*listener), std::move(*secrets), std::make_shared<CancelSignal>()},
      std::move(*url)};
}

}  // namespace mirvak
