#pragma once

#include <string>

namespace mirvak {

// Where the cloud API and the web application live. Each call reads its environment variable
// afresh: a set value that is valid UTF-8 is used exactly as given (even empty or ending in
// "/"), otherwise the build's built-in base applies. A request URL is the base followed by a
// path that begins with "/"; nothing is inserted or trimmed between them.

inline constexpr const char* kApiUrlVariable = "MIRVAK_API_URL";
inline constexpr const char* kWebUrlVariable = "MIRVAK_WEB_URL";

std::string api_base_url();
std::string web_base_url();

}  // namespace mirvak
