// The first-run sign-in and the browser-wait screen on the real application and a fake cloud;
// the test plays the browser.
#include <gtest/gtest.h>

#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/running_app.h"
#include "support/sign_in_browser.h"
#include "support/signed_in_app.h"

namespace mirvak {
namespace {

using testing::AppWorld;
using testing::CloudAnswer;
using testing::FakeCloud;
using testing::RunningApp;

TEST(SignInScreens, TheBrowserWaitHoldsTheWindowUntilTheBrowserAnswersOrTheUserGivesUp) {
  FakeCloud cloud;
  AppWorld world;
  world.set_cloud(cloud);
  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("Kasanıza giriş yapın"));
  EXPECT_FALSE(app->shows_text("Giriş tamamlanamadı"));

  ASSERT_TRUE(app->click("Tarayıcıda giriş yap"));
  ASSERT_TRUE(app->wait_for_text("Tarayıcınızda oturum açın"));
  const auto opened = world.wait_for_opened(1);
  ASSERT_EQ(opened.size(), 1u);
  const std::string url = opened[0];
  EXPECT_TRUE(url.starts_with(cloud.base_url() + "/auth/desktop?challenge=")) << url;
  // The box shows the page without its scheme and query; the copy takes it whole.
  const std::string shown =
      url.substr(std::string("http://").size(), url.find('?') - std::string("http://").size());
  EXPECT_EQ(app->evaluate("return document.querySelector('.address-text').textContent")
                .value("value", Json()),
            shown);
  EXPECT_TRUE(app->screenshot("browser-wait"));

  ASSERT_TRUE(app->click("Tarayıcıyı yeniden aç"));
  EXPECT_EQ(world.wait_for_opened(2), (std::vector<std::string>{url, url}));

  // The user refuses on the web page: the first-run screen comes back with the core's words.
  ASSERT_TRUE(testing::browser_comes_back(url, "error", "access_denied"));
  ASSERT_TRUE(app->wait_for_text("Giriş tamamlanamadı: tarayıcıda vazgeçildi"));
  EXPECT_TRUE(app->shows_text("Kasanıza giriş yapın"));
  EXPECT_TRUE(app->screenshot("sign-in-refused"));

  // A second attempt given up in the application: back without an error.
  ASSERT_TRUE(app->click("Tarayıcıda giriş yap"));
  ASSERT_TRUE(app->wait_for_text("Tarayıcınızda oturum açın"));
  ASSERT_TRUE(app->click("Vazgeç"));
  ASSERT_TRUE(app->wait_for_text("Kasanıza giriş yapın"));
  EXPECT_FALSE(app->shows_text("Giriş tamamlanamadı"));

  const auto breaches = app->policy_violations();
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
  EXPECT_EQ(app->finish(), 0);
}

TEST(SignInScreens, ASignInOnTheFirstRunLeadsToTheSetUpAndTheMenuShowsTheAccount) {
  FakeCloud cloud;
  cloud.answer("POST", "/api/auth/desktop/token",
               CloudAnswer::json(200, {{"success", true}, {"token", "oturum-anahtari-1"}}));
  testing::answer_subscribed_account(cloud);
  AppWorld world;
  world.set_cloud(cloud);
  auto app = world.start();

  ASSERT_TRUE(app->click("Tarayıcıda giriş yap"));
  ASSERT_TRUE(app->wait_for_text("Tarayıcınızda oturum açın"));
  const auto opened = world.wait_for_opened(1);
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_TRUE(testing::browser_comes_back(opened[0], "code", "kod-123"));

  // Signed in, the first run goes on to the vault; then the shell shows the account.
  ASSERT_TRUE(app->wait_for_text("Kasanızı oluşturun"));
  EXPECT_EQ(cloud.requests_to("POST", "/api/auth/desktop/token").size(), 1u);
  ASSERT_TRUE(app->click("Kasayı oluştur ve başla"));
  ASSERT_TRUE(app->click("Kurtarma ifadesini güvenli bir yere yazdım."));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->click("Hesap menüsü"));
  ASSERT_TRUE(app->wait_for_text("ayse@buro.example"));
  EXPECT_TRUE(app->shows_text("Ayşe Yılmaz"));
  EXPECT_TRUE(app->shows_text("8 / 10"));
  EXPECT_TRUE(app->shows_text("7 / 10"));
  EXPECT_TRUE(app->screenshot("account-menu"));
  ASSERT_TRUE(app->click("Kullanım ve limitler"));
  EXPECT_TRUE(app->screenshot("settings-layer"));
  ASSERT_TRUE(app->click("Ayarları kapat"));

  const auto breaches = app->policy_violations();
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
  EXPECT_EQ(app->finish(), 0);
}

}  // namespace
}  // namespace mirvak
