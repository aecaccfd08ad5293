#pragma once

#include <string>

namespace mirvak {

// Where the cloud API and the web application live. A request URL is the base followed by a
// path that begins with "/"; nothing is inserted or trimmed between them.
struct CloudUrls {
  std::string api;  // base of the cloud API
  std::string web;  // base of the web application
};

inline constexpr const char* kApiUrlVariable = "MIRVAK_API_URL";
inline constexpr const char* kWebUrlVariable = "MIRVAK_WEB_URL";

// The bases of this start, read once at start-up and handed to the cloud calls from there: a
// variable that is set to valid UTF-8 is used exactly as given (even empty or ending in "/"),
// otherwise the build's built-in base applies.
CloudUrls cloud_urls_from_environment();

}  // namespace mirvak
