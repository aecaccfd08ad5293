/*
 * Brings the application to a signed-in start. A first run makes the keychain vault and ends, a
 * child process puts the session token into the keyring, and a second run is handed to the caller.
 * The child is this same test program, filtered down to the one disabled test below, which takes
 * the token from an environment variable.
 */
#include "support/signed_in_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "account/session_token.h"
#include "platform/credential_store.h"
#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/private_session_bus.h"
#include "support/running_app.h"

namespace mirvak::testing {
namespace {

constexpr char kTokenVariable[] = "MIRVAK_TEST_SESSION_TOKEN";

// Run by store_world_session_token in a child on the world's bus.
TEST(SignedInAppChild, DISABLED_StoresTheSessionToken) {
  // Set by store_world_session_token alone, so running the disabled tests by hand without the
  // variable fails here.
  const char* token = std::getenv(kTokenVariable);
  ASSERT_NE(token, nullptr);
  SessionTokenLock lock;  // the only writer of this process
  auto stored = store_session_token(platform_credential_store(), lock, Secret::copy_of(token));
  ASSERT_TRUE(stored.has_value()) << stored.error().text();
}

}  // namespace

void create_keychain_vault(AppWorld& world) {
  auto app = world.start();
  const Json created = app->invoke("vault_create", Json{{"password", nullptr}});
  ASSERT_TRUE(created.contains("value")) << created.dump();
  ASSERT_EQ(app->finish(), 0);
}

void store_world_session_token(const AppWorld& world) {
  // Without --gtest_also_run_disabled_tests the child would skip the test because of its DISABLED_
  // prefix, and no token would be stored.
  const auto run =
      run_this_program({"--gtest_filter=SignedInAppChild.DISABLED_StoresTheSessionToken",
                        "--gtest_also_run_disabled_tests"},
                       {"DBUS_SESSION_BUS_ADDRESS=" + world.bus_address(),
                        std::string(kTokenVariable) + "=t-signed-in-app"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
}

std::unique_ptr<RunningApp> start_signed_in(AppWorld& world, FakeCloud& cloud) {
  // The cloud and its profile answer are in place before the application is started for either
  // run.
  world.set_cloud(cloud);
  cloud.answer("GET", "/api/User",
               CloudAnswer::json(200, {{"username", "av.deniz@example.com"},
                                       {"firstName", "Deniz"},
                                       {"lastName", "Aksoy"}}));
  create_keychain_vault(world);
  store_world_session_token(world);
  auto app = world.start();
  // A failed wait is recorded but the application is still returned, since ASSERT_TRUE cannot be
  // used in a function that returns a value.
  EXPECT_TRUE(app->wait_for_text("KASA AÇIK"));
  return app;
}

void answer_subscribed_account(FakeCloud& cloud) {
  cloud.answer("GET", "/api/User",
               CloudAnswer::json(200, {{"username", "ayse@buro.example"},
                                       {"firstName", "Ayşe"},
                                       {"lastName", "Yılmaz"},
                                       {"activeUserSubscription",
                                        {{"subscriptionType", 2},
                                         {"subscriptionTime", 1},
                                         {"expirationDate", "2027-01-15T00:00:00Z"}}},
                                       {"petitionCount", 8},
                                       {"documentReviewCount", 7}}));
  cloud.answer("GET", "/api/UserSubscription/limits",
               CloudAnswer::json(200, {{"petitionLimit", 10}, {"documentReviewLimit", 10}}));
}

}  // namespace mirvak::testing
