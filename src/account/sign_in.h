#pragma once

#include <string>
#include <string_view>

#include "account/pending_login.h"
#include "base/result.h"

namespace mirvak {

// A new browser sign-in attempt and the address of its sign-in page.
struct SignInStart {
  PendingLogin attempt;
  std::string url;
};

// Makes the attempt's secrets, opens its loopback listener and forms its sign-in URL under
// `web_base`. Io with the system's text when the listener cannot be opened; the sign_in_url
// error when the web base forms no web address (the listener is closed again).
Result<SignInStart> start_sign_in(std::string_view web_base);

}  // namespace mirvak
