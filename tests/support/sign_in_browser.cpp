/*
 * Plays the browser's last step of a sign-in: takes the redirect address and the state out of the
 * sign-in URL, then sends one GET to the loopback listener with the answer and that state. A
 * redirect to another host, a missing reply and a status other than 200 each return a failure that
 * names its cause.
 */
#include "support/sign_in_browser.h"

#include <httplib.h>

namespace mirvak::testing {
namespace {

// The value of `key` in the query of `url` (form-decoded), or "".
std::string query_value(const std::string& url, const std::string& key) {
  const auto query = url.find('?');
  if (query == std::string::npos) return "";
  httplib::Params params;
  httplib::detail::parse_query_text(url.substr(query + 1), params);
  const auto found = params.find(key);
  return found == params.end() ? "" : found->second;
}

}  // namespace

::testing::AssertionResult browser_comes_back(const std::string& sign_in_url,
                                              const std::string& answer_key,
                                              const std::string& answer_value) {
  const std::string redirect = query_value(sign_in_url, "redirect_uri");
  const std::string prefix = "http://127.0.0.1:";
  if (!redirect.starts_with(prefix)) {
    return ::testing::AssertionFailure()
           << "the redirect address is not the loopback: " << redirect;
  }
  httplib::Client browser("127.0.0.1", std::stoi(redirect.substr(prefix.size())));
  const auto answer =
      browser.Get("/callback?" +
                  httplib::detail::params_to_query_str(
                      {{answer_key, answer_value}, {"state", query_value(sign_in_url, "state")}}));
  if (!answer) return ::testing::AssertionFailure() << "the loopback listener did not answer";
  if (answer->status != 200) {
    return ::testing::AssertionFailure() << "the loopback listener answered " << answer->status;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace mirvak::testing
