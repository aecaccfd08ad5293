/*
 * Decides whether a redirect is followed and builds the next request from the current one. Both
 * URLs are reduced to origins, and comparing these settles the scope check, the token and where a
 * body may go. No state is kept here, so a hop is judged only against the `current` passed in.
 */
#include "net/redirect_rule.h"

#include "net/url_parts.h"

namespace mirvak {
namespace {

// Scheme, host, IPv6 zone and port of an absolute URL, lower-case but for the zone (an
// interface name), the port always given. The same address on two interfaces is two hosts.
struct Origin {
  std::string scheme;
  std::string host;
  std::optional<std::string> zone;
  std::string port;
  friend bool operator==(const Origin&, const Origin&) = default;
};

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::optional<Origin> origin_of(std::string_view url) {
  auto parts = parse_url(url);
  if (!parts) return std::nullopt;
  // Filled in so that an https URL without a port equals one that spells out 443. Must run before
  // the scheme is moved from below.
  std::string port = parts->port.value_or(parts->scheme == "https" ? "443" : "80");
  return Origin{std::move(parts->scheme), lower_ascii(std::move(parts->host)),
                std::move(parts->zone), std::move(port)};
}

}  // namespace

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<RequestHop> follow_redirect(const RequestHop& current, long status,
                                          std::string_view target, RedirectScope scope) {
  const auto from = origin_of(current.url);
  const auto to = origin_of(target);
  if (!from || !to) return std::nullopt;
  if (to->scheme != "http" && to->scheme != "https") return std::nullopt;
  // The upgrade from http to https passes here, but the schemes differ, so only AnyOrigin lets it
  // through.
  if (from->scheme == "https" && to->scheme == "http") return std::nullopt;
  const bool same_origin = *from == *to;
  if (scope == RedirectScope::SameOrigin && !same_origin) return std::nullopt;

  // The token flag can only go from true to false: once dropped, a later hop back does not restore
  // it.
  RequestHop next{std::string(target), current.method, current.sends_body,
                  current.sends_token && same_origin};
  if (status == 307 || status == 308) {
    if (current.sends_body && !same_origin) return std::nullopt;
  } else if (current.method != "GET" && current.method != "HEAD") {
    return std::nullopt;
  }
  return next;
}

}  // namespace mirvak
