/*
 * Sets the two address variables, reads them through cloud_urls_from_environment and compares both
 * fields, with the build's own addresses as the fallback.
 */
#include "account/cloud_urls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_variable.h"

namespace mirvak {
namespace {

using testing::ScopedVariable;

TEST(CloudUrls, ComeFromTheEnvironmentAsGivenElseFromTheBuild) {
  struct Case {
    const char* label;
    std::optional<std::string> api_variable;
    std::optional<std::string> web_variable;
    std::string api;
    std::string web;
  };
  // Empty and not set differ: an empty variable gives an empty address, an absent one the build's.
  // Bytes that are not UTF-8, such as a lone \xff, also give the build's.
  const Case cases[] = {
      {"kept as given, slash included", "http://127.0.0.1:1/", "https://web.example",
       "http://127.0.0.1:1/", "https://web.example"},
      {"empty is a value", "", "", "", ""},
      {"not UTF-8", "http://127.0.0.1:1/\xff", "\xc3", "https://api.mirvak.ai",
       "https://mirvak.ai"},
      {"not set", std::nullopt, std::nullopt, "https://api.mirvak.ai", "https://mirvak.ai"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both variables must be in place before the read below, and they last for this case alone.
    ScopedVariable api(kApiUrlVariable, c.api_variable);
    ScopedVariable web(kWebUrlVariable, c.web_variable);
    const CloudUrls urls = cloud_urls_from_environment();
    EXPECT_EQ(urls.api, c.api);
    EXPECT_EQ(urls.web, c.web);
  }
}

}  // namespace
}  // namespace mirvak
