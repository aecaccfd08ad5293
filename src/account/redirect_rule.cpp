/*
 * Decides whether a request goes on after a redirect and in what form. is_followed_redirect tells
 * which statuses count; follow_redirect compares the origins of both URLs, then returns the next
 * hop, or an empty optional to refuse it. Nothing is sent here.
 */
#include "account/redirect_rule.h"

#include <curl/curl.h>

namespace mirvak {
namespace {

// Scheme, host and port of an absolute URL, lower-case, the port always given.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  friend bool operator==(const Origin&, const Origin&) = default;
};

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Empty unless libcurl parses the URL as absolute. The default port is filled in, so an https URL
// without a port equals one with 443.
std::optional<Origin> origin_of(std::string_view url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return std::nullopt;
  std::optional<Origin> origin;
  if (curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
    // Null until fetched, so the curl_free calls below also hold when an earlier part failed.
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = Origin{lower_ascii(scheme), lower_ascii(host), port};
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

}  // namespace

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<RequestHop> follow_redirect(const RequestHop& current, long status,
                                          std::string_view target) {
  const auto from = origin_of(current.url);
  const auto to = origin_of(target);
  if (!from || !to) return std::nullopt;
  if (to->scheme != "http" && to->scheme != "https") return std::nullopt;
  if (from->scheme == "https" && to->scheme == "http") return std::nullopt;
  const bool same_origin = *from == *to;

  // A token dropped at one hop stays dropped, even if a later hop returns to the first origin.
  RequestHop next{std::string(target), current.method, current.sends_body,
                  current.sends_token && same_origin};
  if (status == 307 || status == 308) {
    // These two statuses repeat method and body, so a body is refused rather than sent to another
    // origin.
    if (current.sends_body && !same_origin) return std::nullopt;
  } else {
    next.sends_body = false;
    // After 301, 302 or 303 a POST goes on as a GET without its body, while HEAD stays HEAD.
    if (current.method != "HEAD") next.method = "GET";
  }
  return next;
}

}  // namespace mirvak
