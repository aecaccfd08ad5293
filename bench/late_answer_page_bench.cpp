// Page calls answered long after they were made: the real application (against the fake cloud
// on 127.0.0.1) signs in again and again, each round a sign-in whose browser comes back only
// after `wait` seconds of quiet, then at once a quick one. A late answer must reach the page
// like any other; the program prints each round and ends at the first round the application
// does not survive (with what it wrote to standard error).
//
//   scripts/with-xvfb build-release-bench/bench/late_answer_page_bench [rounds] [wait seconds]
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/json.h"
#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/running_app.h"
#include "support/signed_in_app.h"

namespace mirvak {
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

// What the browser does once the web page is done: back to the loopback address with a code.
bool browser_comes_back(const std::string& sign_in_url) {
  const std::string redirect = query_value(sign_in_url, "redirect_uri");
  const std::string prefix = "http://127.0.0.1:";
  if (!redirect.starts_with(prefix)) return false;
  httplib::Client browser("127.0.0.1", std::stoi(redirect.substr(prefix.size())));
  const auto answer = browser.Get(
      "/callback?" + httplib::detail::params_to_query_str(
                         {{"code", "kod-123"}, {"state", query_value(sign_in_url, "state")}}));
  return answer && answer->status == 200;
}

// One sign-in whose browser comes back after `wait`. Nothing touches the page meanwhile, so
// the page's last call is `wait` old when the answer goes out. An empty text when it worked.
std::string sign_in(testing::RunningApp& app, std::chrono::seconds wait) {
  const Json started = app.evaluate(
      "const start = await mirvak.invoke('account_login_begin');"
      "window.benchSignIn = mirvak.invoke('account_login_wait');"
      "return start.url;");
  if (!started.contains("value")) return "the sign-in did not start: " + started.dump();
  std::this_thread::sleep_for(wait);
  if (!browser_comes_back(started["value"].get<std::string>())) {
    return "the loopback listener did not answer";
  }
  const Json profile = app.evaluate("return (await window.benchSignIn).email;");
  if (profile.value("value", Json()) != "ayse@buro.example") {
    return "the sign-in answered " + profile.dump();
  }
  return "";
}

int run(int rounds, std::chrono::seconds wait) {
  testing::FakeCloud cloud;
  cloud.answer("POST", "/api/auth/desktop/token",
               testing::CloudAnswer::json(200, {{"success", true}, {"token", "oturum-anahtari"}}));
  testing::answer_subscribed_account(cloud);
  testing::AppWorld world;
  world.set_cloud(cloud);
  auto app = world.start();
  std::printf("%d rounds: a sign-in answered after %lld s, then at once a quick one\n", rounds,
              static_cast<long long>(wait.count()));
  for (int round = 1; round <= rounds; ++round) {
    std::string failure = sign_in(*app, wait);
    if (failure.empty()) failure = sign_in(*app, std::chrono::seconds(0));
    if (!failure.empty()) {
      std::printf("round %d: FAILED (%s)\n", round, failure.c_str());
      std::fflush(stdout);
      const int status = app->finish();
      std::fprintf(stderr, "late_answer_page_bench: the application ended with %d; it wrote:\n%s",
                   status, app->stderr_text().c_str());
      return 1;
    }
    std::printf("round %d: ok\n", round);
    std::fflush(stdout);
  }
  std::printf("all %d rounds survived\n", rounds);
  return app->finish() == 0 ? 0 : 1;
}

}  // namespace
}  // namespace mirvak

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
  const int wait = argc > 2 ? std::atoi(argv[2]) : 11;
  if (rounds <= 0 || wait < 0) {
    std::fprintf(stderr, "usage: late_answer_page_bench [rounds] [wait seconds]\n");
    return 2;
  }
  return mirvak::run(rounds, std::chrono::seconds(wait));
}
