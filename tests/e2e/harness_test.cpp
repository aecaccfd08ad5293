// The page-test harness itself: the real application on a private data folder, bus and keyring.
#include <gtest/gtest.h>

#include "support/app_world.h"
#include "support/running_app.h"

namespace mirvak {
namespace {

using testing::AppWorld;

TEST(AppHarness, DrivesTheRealApplicationAndSeesItsPolicyBreaches) {
  AppWorld world;
  auto app = world.start();
  EXPECT_EQ(app->evaluate("return document.title").value("value", Json()), "Mirvak AI Verovuzo");

  // A fresh data folder: no vault yet, and the core answers through the page's channel.
  const Json status = app->invoke("vault_status");
  ASSERT_TRUE(status.contains("value")) << status.dump();
  EXPECT_EQ(status["value"]["exists"], false);
  EXPECT_EQ(app->invoke("no_such_command").contains("error"), true);

  EXPECT_TRUE(app->policy_violations().empty());
  // The recorder sees a breach, so an empty record means something.
  app->evaluate(
      "const seen = new Promise((r) => document.addEventListener('securitypolicyviolation', r));"
      "const img = document.createElement('img'); img.src = 'https://example.invalid/x.png';"
      "document.body.append(img); await seen;");
  const auto breaches = app->policy_violations();
  ASSERT_EQ(breaches.size(), 1u);
  EXPECT_TRUE(breaches[0].starts_with("img-src https://example.invalid")) << breaches[0];

  EXPECT_TRUE(app->screenshot("harness-start"));
  EXPECT_EQ(app->finish(), 0);
}

TEST(AppHarness, AKeychainVaultAndItsKeyOutliveARestartInTheSameWorld) {
  AppWorld world;
  {
    auto app = world.start();
    const Json created = app->invoke("vault_create", Json{{"password", nullptr}});
    ASSERT_TRUE(created.contains("value")) << created.dump();
    EXPECT_EQ(app->finish(), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(world.data_dir() / "vault.db"));

  auto app = world.start();
  const Json status = app->invoke("vault_status");
  ASSERT_TRUE(status.contains("value")) << status.dump();
  EXPECT_EQ(status["value"]["exists"], true);
  EXPECT_EQ(status["value"]["mode"], "keychain");
  // The key comes back from the private keyring of this world.
  ASSERT_TRUE(app->invoke("vault_lock").contains("value"));
  const Json unlocked = app->invoke("vault_unlock");
  EXPECT_TRUE(unlocked.contains("value")) << unlocked.dump();
  EXPECT_EQ(app->invoke("vault_status")["value"]["unlocked"], true);

  // The world's opener writes down what it is given instead of starting a file manager.
  ASSERT_TRUE(app->invoke("vault_reveal").contains("value"));
  EXPECT_EQ(world.wait_for_opened(1), std::vector<std::string>{world.data_dir().string()});
  EXPECT_EQ(app->finish(), 0);
  EXPECT_EQ(app->stderr_text(), "");
}

}  // namespace
}  // namespace mirvak
