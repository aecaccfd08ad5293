#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// "http://127.0.0.1:" followed by the port in decimal and "/callback": where the browser comes
// back to, sent in the sign-in URL and again in the token exchange.
std::string loopback_redirect_uri(std::uint16_t port);

// The web application's sign-in page for one attempt: `web_base` followed by "/auth/desktop",
// parsed and normalised as browsers do (lower-case scheme and host, no default port, dot
// segments resolved), then the query "challenge", "redirect_uri", "state" in that order, form-
// encoded. Other "geçersiz web adresi: {}" when the text is no absolute http(s) URL.
Result<std::string> sign_in_url(std::string_view web_base, std::string_view challenge,
                                std::string_view redirect_uri, std::string_view state);

}  // namespace mirvak
