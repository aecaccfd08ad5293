/*
 * Builds the two addresses a browser sign-in needs: the loopback callback and the sign-in page.
 * The page address is split by parse_url, checked for its scheme and put back together piece by
 * piece, so the attempt's values go into the query, ahead of any fragment.
 */
#include "account/sign_in_url.h"

#include "account/form_urlencoded.h"
#include "base/concat.h"
#include "net/url_parts.h"

namespace mirvak {
namespace {

// Tests byte ranges instead of asking the locale, so bytes outside A to Z stay as they are.
void lower_ascii(std::string& text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
}

}  // namespace

std::string loopback_redirect_uri(std::uint16_t port) {
  return concat({"http://127.0.0.1:", std::to_string(port), "/callback"});
}

Result<std::string> sign_in_url(std::string_view web_base, std::string_view challenge,
                                std::string_view redirect_uri, std::string_view state) {
  const std::string page = concat({web_base, "/auth/desktop"});
  auto url = parse_url(page);
  // The address is handed to the system's browser: nothing but a web page may come out.
  if (!url || (url->scheme != "http" && url->scheme != "https")) {
    return AppError::other(concat({"geçersiz web adresi: ", web_base}));
  }
  lower_ascii(url->host);

  std::string out = concat({url->scheme, "://"});
  if (url->user) {
    out += *url->user;
    if (url->password) out += concat({":", *url->password});
    out += '@';
  }
  out += url->host;
  if (url->port) {
    // Ports are compared as text and per scheme: https drops "443", while http with "443" keeps
    // it.
    const bool is_default = (url->scheme == "http" && *url->port == "80") ||
                            (url->scheme == "https" && *url->port == "443");
    if (!is_default) out += concat({":", *url->port});
  }
  out += url->path;
  const QueryPair query_pairs[] = {{"challenge", std::string(challenge)},
                                   {"redirect_uri", std::string(redirect_uri)},
                                   {"state", std::string(state)}};
  const std::string pairs = form_urlencoded(query_pairs);
  const auto& query = url->query;
  // An existing query stays in front and the pairs follow after "&"; a missing or empty one gives
  // a single "?".
  out += (query && !query->empty()) ? concat({"?", *query, "&", pairs}) : concat({"?", pairs});
  if (url->fragment) out += concat({"#", *url->fragment});
  return out;
}

}  // namespace mirvak
