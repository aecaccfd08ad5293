// The account menu of the rail on the real window, driven by the keyboard alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/running_app.h"
#include "support/signed_in_app.h"

namespace mirvak {
namespace {

using testing::AppWorld;
using testing::FakeCloud;
using testing::RunningApp;

// The focused control: "body", a menu item's label, or another control's accessible label or
// text; "open" or "closed" for the menu.
std::string focus_and_menu(RunningApp& app) {
  return app
      .evaluate(
          "const el = document.activeElement;"
          "const menu = document.querySelector('[role=menu]') ? 'open' : 'closed';"
          "if (!el || el === document.body) return 'body ' + menu;"
          "const name = el.getAttribute('role') === 'menuitem'"
          "    ? el.querySelector('span').textContent"
          "    : el.getAttribute('aria-label') || el.textContent.replace(/\\s+/g, ' ').trim();"
          "return name + ' ' + menu;")
      .value("value", std::string("?"));
}

::testing::AssertionResult focus_avatar(RunningApp& app) {
  if (app.evaluate("document.querySelector('[aria-label=\"Hesap menüsü\"]').focus(); return 1;")
          .contains("value")) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no avatar";
}

TEST(AccountMenu, IsAMenuOfTheKeyboardRightAfterItsButton) {
  FakeCloud cloud;
  AppWorld world;
  auto app = testing::start_signed_in(world, cloud);
  ASSERT_TRUE(app->wait_for_text("DA"));

  ASSERT_TRUE(focus_avatar(*app));
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->wait_for("[role=menu]"));
  EXPECT_EQ(focus_and_menu(*app), "Hesap open");
  EXPECT_TRUE(app->screenshot("account-menu-keyboard"));
  // The menu follows its button in the page, with no other stop between them.
  EXPECT_EQ(
      app->evaluate("const avatar = document.querySelector('[aria-label=\"Hesap menüsü\"]');"
                    "const menu = document.getElementById(avatar.getAttribute('aria-controls'));"
                    "return [avatar.getAttribute('aria-haspopup'),"
                    "  avatar.getAttribute('aria-expanded'), menu.getAttribute('role'),"
                    "  avatar.nextElementSibling.contains(menu) ||"
                    "  avatar.nextElementSibling.nextElementSibling.contains(menu)];")
          .value("value", Json()),
      (Json{"menu", "true", "menu", true}));

  // The arrows go round the items, Home and End to either end.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"Down", "Kullanım ve limitler open"},
      {"Down", "Ayarlar open"},
      {"Down", "Kasayı kilitle open"},
      {"Down", "Oturumu kapat open"},
      {"Down", "Hesap open"},
      {"Up", "Oturumu kapat open"},
      {"Home", "Hesap open"},
      {"End", "Oturumu kapat open"},
      {"Escape", "Hesap menüsü closed"},
  };
  for (const auto& [key, expected] : steps) {
    ASSERT_TRUE(app->press_key(key));
    EXPECT_EQ(focus_and_menu(*app), expected) << "after " << key;
  }
  EXPECT_EQ(text_of(*app, "[aria-label='Hesap menüsü'][aria-expanded='false']"), "DA");

  // Tab closes it and goes on past it; Shift+Tab closes it back onto its button.
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->press_key("Tab"));
  const std::string after_tab = focus_and_menu(*app);
  EXPECT_TRUE(after_tab.ends_with(" closed")) << after_tab;
  EXPECT_NE(after_tab, "body closed");
  EXPECT_NE(after_tab, "Hesap menüsü closed");
  ASSERT_TRUE(focus_avatar(*app));
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->press_key("Tab", true));
  EXPECT_EQ(focus_and_menu(*app), "Hesap menüsü closed");

  // An item opens from the keyboard; what it opens gives focus back to the button.
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->press_key("Down"));
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->wait_for_text("Kullanım ve Limitler"));
  ASSERT_TRUE(app->click("Ayarları kapat"));
  ASSERT_TRUE(app->wait_for_text_gone("Kullanım ve Limitler"));
  EXPECT_EQ(focus_and_menu(*app), "Hesap menüsü closed");

  // "Kasayı kilitle" is three steps down.
  ASSERT_TRUE(app->press_key("Return"));
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(app->press_key("Down"));
  EXPECT_EQ(focus_and_menu(*app), "Kasayı kilitle open");
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->wait_for_text("Kasa kilitli"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

}  // namespace
}  // namespace mirvak
