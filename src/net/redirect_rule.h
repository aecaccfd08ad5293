#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Which redirects the HTTPS client follows, and what the next request carries.

// Where the redirects of a client may lead.
enum class RedirectScope {
  SameOrigin,  // only to the origin of the request: its answers come from that origin alone
  AnyOrigin,   // to any origin the rules of follow_redirect allow
};

// One request of an exchange, as far as a redirect changes it.
struct RequestHop {
  std::string url;  // absolute
  std::string method;
  bool sends_body = false;   // a request body goes with it
  bool sends_token = false;  // the bearer token goes with it
};

// True for the statuses whose Location is followed: 301, 302, 303, 307 and 308.
bool is_followed_redirect(long status);

// The request that follows the redirect answer `status` to `current`, whose Location resolved to
// the absolute URL `target`; an empty optional when it must not be followed:
// - a target that is not http or https, or http after https, is refused;
// - under RedirectScope::SameOrigin, a target of another origin is refused;
// - 301, 302 and 303 are followed by GET and HEAD only (HEAD stays HEAD); any other method, a
//   write above all, is refused: its GET would answer in the write's place;
// - 307 and 308 keep the method and the body, and are refused when the body would go to another
//   origin (scheme, host, IPv6 zone and port);
// - the token goes on only while the target keeps the origin of `current`.
// REQUIRES: is_followed_redirect(status).
std::optional<RequestHop> follow_redirect(const RequestHop& current, long status,
                                          std::string_view target, RedirectScope scope);

}  // namespace mirvak
