#include "net/url_parts.h"

#include <curl/curl.h>

#include <memory>

namespace mirvak {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  const CURLUcode code = curl_url_get(url, part, &text, flags);
  // Freed whatever the outcome: libcurl 7.88 hands out the host text of a name it fails to
  // convert to punycode together with the error.
  const std::unique_ptr<char, TextFree> owned(text);
  if (code != CURLUE_OK || text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
  const std::string copy(text);
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  // CURLU_NON_SUPPORT_SCHEME: which schemes are acceptable is the caller's decision.
  if (!url || copy.find('\0') != std::string::npos ||
      curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  auto host = url_part(url.get(), CURLUPART_HOST, CURLU_PUNYCODE);
  if (!scheme || !host || host->empty()) return std::nullopt;
  return UrlParts{std::move(*scheme),
                  url_part(url.get(), CURLUPART_USER),
                  url_part(url.get(), CURLUPART_PASSWORD),
                  std::move(*host),
                  url_part(url.get(), CURLUPART_ZONEID),
                  url_part(url.get(), CURLUPART_PORT),
                  url_part(url.get(), CURLUPART_PATH).value_or("/"),
                  url_part(url.get(), CURLUPART_QUERY),
                  url_part(url.get(), CURLUPART_FRAGMENT)};
}

}  // namespace mirvak
