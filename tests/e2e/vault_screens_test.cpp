// The set-up, phrase and unlock screens and the shell, on the real application and core.
#include <gtest/gtest.h>

#include "support/app_world.h"
#include "support/running_app.h"

namespace mirvak {
namespace {

using testing::AppWorld;
using testing::RunningApp;

// Every screen keeps to the page's security policy.
void expect_no_policy_breach(RunningApp& app) {
  const auto breaches = app.policy_violations();
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
}

Json status_of(RunningApp& app) {
  const Json answer = app.invoke("vault_status");
  EXPECT_TRUE(answer.contains("value")) << answer.dump();
  return answer.value("value", Json());
}

// A vault made through the core before the page test starts, then the application ended.
void create_vault(AppWorld& world, const Json& password) {
  auto app = world.start();
  const Json created = app->invoke("vault_create", Json{{"password", password}});
  ASSERT_TRUE(created.contains("value")) << created.dump();
  ASSERT_EQ(app->finish(), 0);
}

TEST(VaultScreens, FirstRunGoesFromSignInThroughSetUpAndThePhraseToTheShell) {
  AppWorld world;
  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("Kasanıza giriş yapın"));
  EXPECT_TRUE(app->shows_text("Tarayıcıda giriş yap"));
  EXPECT_TRUE(app->screenshot("sign-in"));
  expect_no_policy_breach(*app);

  ASSERT_TRUE(app->click("Şimdilik giriş yapmadan devam et"));
  ASSERT_TRUE(app->wait_for_text("Kasanızı oluşturun"));
  EXPECT_TRUE(app->shows_text((world.data_dir() / "vault.db").string()));
  ASSERT_TRUE(app->click("Ek ana parola"));
  ASSERT_TRUE(app->type("input[placeholder='Ana parola (en az 8 karakter)']", "kısa"));
  ASSERT_TRUE(app->wait_for_text("Parola en az 8 karakter olmalı."));
  EXPECT_EQ(app->button_state("Kasayı oluştur ve başla"), "disabled");
  EXPECT_TRUE(app->screenshot("vault-setup-password"));
  // Back to the key chain: the button works again and no password is sent.
  ASSERT_TRUE(app->click("Ek ana parola"));
  EXPECT_TRUE(app->screenshot("vault-setup"));
  expect_no_policy_breach(*app);

  ASSERT_TRUE(app->click("Kasayı oluştur ve başla"));
  ASSERT_TRUE(app->wait_for_text("Bu 12 kelimeyi yazın"));
  EXPECT_EQ(app->evaluate("return document.querySelectorAll('ol li').length").value("value", 0),
            12);
  EXPECT_EQ(app->button_state("Kasayı aç"), "disabled");
  EXPECT_TRUE(app->screenshot("recovery-phrase"));
  ASSERT_TRUE(app->click_element("input[type=checkbox]"));
  EXPECT_EQ(app->button_state("Kasayı aç"), "enabled");
  ASSERT_TRUE(app->click_element("input[type=checkbox]"));
  EXPECT_EQ(app->button_state("Kasayı aç"), "disabled");
  ASSERT_TRUE(app->click("Kurtarma ifadesini güvenli bir yere yazdım."));
  expect_no_policy_breach(*app);

  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  EXPECT_FALSE(app->shows_text("Bu 12 kelimeyi yazın"));
  EXPECT_TRUE(app->screenshot("main-shell"));
  expect_no_policy_breach(*app);

  const Json status = status_of(*app);
  EXPECT_EQ(status["mode"], "keychain");
  EXPECT_EQ(status["unlocked"], true);
  EXPECT_EQ(app->finish(), 0);
}

TEST(VaultScreens, AKeychainVaultOpensStraightIntoTheShellAndALockAsksAgain) {
  AppWorld world;
  create_vault(world, nullptr);

  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  EXPECT_FALSE(app->shows_text("Kasa kilitli"));
  EXPECT_FALSE(app->shows_text("Kasanıza giriş yapın"));

  ASSERT_TRUE(app->click("Hesap menüsü"));
  ASSERT_TRUE(app->wait_for_text("Kasayı kilitle"));
  EXPECT_TRUE(app->screenshot("account-menu-offline"));
  ASSERT_TRUE(app->click("Kasayı kilitle"));
  ASSERT_TRUE(app->wait_for_text("Kasa kilitli"));
  // No automatic unlock after a lock: the vault stays shut until the user asks.
  EXPECT_EQ(status_of(*app)["unlocked"], false);
  EXPECT_TRUE(app->shows_text("Kurtarma ifadesiyle aç"));
  EXPECT_TRUE(app->screenshot("unlock-keychain"));
  expect_no_policy_breach(*app);

  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  EXPECT_EQ(status_of(*app)["unlocked"], true);
  EXPECT_EQ(app->finish(), 0);
}

TEST(VaultScreens, AWrongPasswordShowsTheCoresMessageWordForWordAndTheRightOneOpens) {
  AppWorld world;
  create_vault(world, "doğru parola 1");

  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("Kasanızı açın"));
  EXPECT_TRUE(app->shows_text("Kasa ana parolanızla şifrelendi."));
  EXPECT_TRUE(app->screenshot("unlock-password"));

  // What the core answers a wrong password, asked directly.
  const Json refused =
      app->invoke("vault_unlock_with_password", Json{{"password", "yanlış parola"}});
  ASSERT_TRUE(refused.contains("error")) << refused.dump();
  const std::string message = refused["error"];
  EXPECT_EQ(message, "Kasa açılamadı — anahtar veya parola hatalı.");

  ASSERT_TRUE(app->type("input[type=password]", "yanlış parola"));
  ASSERT_TRUE(app->press("Enter", "input[type=password]"));
  ASSERT_TRUE(app->wait_for("[role=alert]"));
  EXPECT_EQ(app->evaluate("return document.querySelector('[role=alert]').textContent")
                .value("value", Json()),
            message);
  // The text stays in its field for another try.
  EXPECT_EQ(app->evaluate("return document.querySelector('input[type=password]').value")
                .value("value", Json()),
            "yanlış parola");
  EXPECT_TRUE(app->screenshot("unlock-password-error"));

  ASSERT_TRUE(app->click("Parolamı unuttum — kurtarma ifadesi"));
  ASSERT_TRUE(app->wait_for_text("12 kelimelik kurtarma ifadenizi"));
  EXPECT_TRUE(app->screenshot("unlock-recovery"));
  ASSERT_TRUE(app->click("Parolayla aç"));

  ASSERT_TRUE(app->type("input[type=password]", "doğru parola 1"));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

}  // namespace
}  // namespace mirvak
