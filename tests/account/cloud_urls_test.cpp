#include "account/cloud_urls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace mirvak {
namespace {

// Sets (or, with no value, removes) one environment variable for the object's life and restores
// it after. The start-up read is the one place that still meets the environment.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(CloudUrls, ComeFromTheEnvironmentAsGivenElseFromTheBuild) {
  struct Case {
    const char* label;
    std::optional<std::string> api_variable;
    std::optional<std::string> web_variable;
    std::string api;
    std::string web;
  };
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
    ScopedVariable api(kApiUrlVariable, c.api_variable);
    ScopedVariable web(kWebUrlVariable, c.web_variable);
    const CloudUrls urls = cloud_urls_from_environment();
    EXPECT_EQ(urls.api, c.api);
    EXPECT_EQ(urls.web, c.web);
  }
}

}  // namespace
}  // namespace mirvak
