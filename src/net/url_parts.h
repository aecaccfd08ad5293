#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The parts of an absolute URL, as given (not percent-decoded). The scheme is lower-case, dot
// segments of the path are resolved; an absent part is an empty optional.
struct UrlParts {
  std::string scheme;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::string host;                 // international names in their ASCII (punycode) form
  std::optional<std::string> zone;  // of an IPv6 address: "eth0" of "[fe80::1%25eth0]"
  std::optional<std::string> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The parts of `text`; an empty optional when it is no absolute URL with a host.
std::optional<UrlParts> parse_url(std::string_view text);

}  // namespace mirvak
