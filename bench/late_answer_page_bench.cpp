// Page calls answered long after they were made: the real application (against the fake cloud
// on 127.0.0.1) signs in again and again, each round a sign-in whose browser comes back only
// after `wait` seconds of quiet, then at once a quick one. A late answer must reach the page
// like any other; the program prints each round and ends at the first round the application
// does not survive (with what it wrote to standard error).
//
//   LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp scripts/with-xvfb
//       build-test/bench/late_answer_page_bench [rounds] [wait seconds]        (one command)
//
// (a page bench needs the tests' support, so only a build with tests makes it: build-test, the
// sanitizer build of scripts/test)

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
#include "support/sign_in_browser.h"
#include "support/signed_in_app.h"

namespace mirvak {
namespace {

// One sign-in whose browser comes back after `wait`. Nothing touches the page meanwhile, so
// the page's last call is `wait` old when the answer goes out. An empty text when it worked.
std::string sign_in(testing::RunningApp& app, std::chrono::seconds wait) {
  const Json started = app.evaluate(
      "const start = await mirvak.invoke('account_login_begin');"
      "window.benchSignIn = mirvak.invoke('account_login_wait');"
      "return start.url;");
  if (!started.contains("value")) return "the sign-in did not start: " + started.dump();
  std::this_thread::sleep_for(wait);
  const auto came_back =
      testing::browser_comes_back(started["value"].get<std::string>(), "code", "kod-123");
  if (!came_back) return came_back.message();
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
