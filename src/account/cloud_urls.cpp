/*
 * Picks the two cloud bases, each from its environment variable or else from the address compiled
 * in.
 */
#include "account/cloud_urls.h"

#include "base/utf8.h"
#include "platform/environment.h"

#ifndef MIRVAK_BUILTIN_API_URL
#error "the build sets MIRVAK_BUILTIN_API_URL"
#endif
#ifndef MIRVAK_BUILTIN_WEB_URL
#error "the build sets MIRVAK_BUILTIN_WEB_URL"
#endif

namespace mirvak {
namespace {

std::string base_from(const char* variable, const char* built_in) {
  auto value = environment_variable(variable);
  // Decided for each variable alone, so one base can come from the environment and the other from
  // the build.
  if (value && is_valid_utf8(*value)) return *value;
  return built_in;
}

}  // namespace

CloudUrls cloud_urls_from_environment() {
  return CloudUrls{base_from(kApiUrlVariable, MIRVAK_BUILTIN_API_URL),
                   base_from(kWebUrlVariable, MIRVAK_BUILTIN_WEB_URL)};
}

}  // namespace mirvak
