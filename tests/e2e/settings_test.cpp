// The settings overlay on the real application and core: masking and the party names, the
// master password, auto-lock, backup, the vault file and the vault's destruction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/file_text.h"
#include "support/running_app.h"
#include "support/signed_in_app.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::AppWorld;
using testing::CloudAnswer;
using testing::FakeCloud;
using testing::RunningApp;

// Picks `value` in the choice list named `label`, as a person would.
::testing::AssertionResult choose(RunningApp& app, const std::string& label,
                                  const std::string& value) {
  const Json done = app.evaluate(
      "const s = document.querySelector('select[aria-label=' + JSON.stringify(" +
      Json(label).dump() +
      ") + ']'); if (!s) return false;"
      "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, " +
      Json(value).dump() +
      "); s.dispatchEvent(new Event('change', {bubbles: true})); return true;");
  if (done.value("value", false)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no choice list " << label << ": " << done.dump();
}

std::unique_ptr<RunningApp> open_vault(AppWorld& world) {
  {
    auto app = world.start();
    const Json created = app->invoke("vault_create", Json{{"password", nullptr}});
    EXPECT_TRUE(created.contains("value")) << created.dump();
    EXPECT_EQ(app->finish(), 0);
  }
  auto app = world.start();
  EXPECT_TRUE(app->wait_for_text("KASA AÇIK"));
  return app;
}

// What has the keyboard's focus: "body", or the control's accessible label or text, marked
// "outside:" when it is not in the settings layer.
std::string focused(RunningApp& app) {
  return app
      .evaluate(
          "const el = document.activeElement;"
          "if (!el || el === document.body) return 'body';"
          "const name = el.getAttribute('aria-label') || el.textContent.replace(/\\s+/g, ' ')"
          "    .trim();"
          "return el.closest('.settings-layer') ? name : 'outside:' + name;")
      .value("value", std::string("?"));
}

TEST(SettingsOverlay, MaskingRulesAndPartyNamesAreStoredByTheCore) {
  AppWorld world;
  auto app = open_vault(world);
  ASSERT_TRUE(app->click("Ayarlar"));
  ASSERT_TRUE(app->wait_for_text("Güncellemeleri denetle"));
  // Signed out: the account's two sections are not offered.
  EXPECT_EQ(app->button_state("Hesap"), "absent");
  EXPECT_EQ(app->button_state("Kullanım"), "absent");
  EXPECT_TRUE(app->screenshot("settings-general"));

  ASSERT_TRUE(app->click("Gizlilik ve Maskeleme"));
  ASSERT_TRUE(app->wait_for_text("T.C. kimlik no"));
  ASSERT_TRUE(app->click("Giden metinde maskeleme"));
  ASSERT_TRUE(app->wait_for("[role=switch][aria-label='Kişi adı'][disabled]"));
  EXPECT_EQ(value_of(*app, "masking_settings_get")["enabled"], false);
  EXPECT_TRUE(app->screenshot("settings-masking-off"));
  ASSERT_TRUE(app->click("Giden metinde maskeleme"));
  ASSERT_TRUE(app->click("Adres"));
  ASSERT_TRUE(app->wait_for("[role=switch][aria-label='Adres'][aria-checked=true]"));
  const Json settings = value_of(*app, "masking_settings_get");
  EXPECT_EQ(settings["enabled"], true);
  EXPECT_EQ(settings["rules"]["adres"], true);

  // Real keys in the field: Enter adds, Escape gives up; either way focus comes back to
  // "+ Ad ekle", never to the page.
  ASSERT_TRUE(app->click("+ Ad ekle"));
  ASSERT_TRUE(app->type("input[aria-label='Sözlüğe eklenecek ad']", "  Ayşe Yılmaz  "));
  EXPECT_EQ(focused(*app), "Sözlüğe eklenecek ad");
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->wait_for("[aria-label='Ayşe Yılmaz adını sözlükten çıkar']"));
  EXPECT_EQ(focused(*app), "+ Ad ekle");
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->wait_for("input[aria-label='Sözlüğe eklenecek ad']"));
  ASSERT_TRUE(app->press_key("Escape"));
  ASSERT_TRUE(app->wait_for_button("+ Ad ekle"));
  EXPECT_EQ(focused(*app), "+ Ad ekle");
  ASSERT_TRUE(app->click("+ Ad ekle"));
  ASSERT_TRUE(choose(*app, "Tür", "kurum"));
  ASSERT_TRUE(app->type("input[aria-label='Sözlüğe eklenecek ad']", "Acme Gıda A.Ş."));
  ASSERT_TRUE(app->click("Ekle"));
  ASSERT_TRUE(app->wait_for("[aria-label='Acme Gıda A.Ş. adını sözlükten çıkar']"));
  EXPECT_TRUE(app->screenshot("settings-privacy"));
  const Json names = value_of(*app, "dictionary_list");
  ASSERT_EQ(names.size(), 2u) << names.dump();
  EXPECT_EQ(names[0]["value"], "Ayşe Yılmaz");
  EXPECT_EQ(names[0]["kind"], "kisi");
  EXPECT_EQ(names[1]["value"], "Acme Gıda A.Ş.");
  EXPECT_EQ(names[1]["kind"], "kurum");
  ASSERT_TRUE(app->click("Ayşe Yılmaz adını sözlükten çıkar"));
  ASSERT_TRUE(app->wait_for_text_gone("Ayşe Yılmaz"));
  EXPECT_EQ(value_of(*app, "dictionary_list").size(), 1u);

  // Only the backdrop closes the settings.
  ASSERT_TRUE(app->press("Escape"));
  EXPECT_TRUE(app->shows_text("Buraya eklediğiniz adlar"));
  ASSERT_TRUE(app->click("Ayarları kapat"));
  ASSERT_TRUE(app->wait_for_text_gone("Buraya eklediğiniz adlar"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

TEST(SettingsOverlay, TheKeyboardGoesRoundThePanelAndLeavesThroughTheBackdrop) {
  AppWorld world;
  auto app = open_vault(world);
  ASSERT_TRUE(app->click("Ayarlar"));
  ASSERT_TRUE(app->wait_for_text("Güncellemeleri denetle"));

  // Real key presses on the window: Tab visits the panel's controls, then the backdrop, the
  // only way out, then starts again; focus never leaves the layer.
  std::vector<std::string> round;
  for (int step = 0; step < 40 && (round.empty() || round.back() != "Ayarları kapat"); ++step) {
    ASSERT_TRUE(app->press_key("Tab"));
    round.push_back(focused(*app));
  }
  ASSERT_EQ(round.back(), "Ayarları kapat") << ::testing::PrintToString(round);
  EXPECT_EQ(round.front(), "Genel");
  for (const auto& stop : round) {
    EXPECT_NE(stop, "body");
    EXPECT_EQ(stop.rfind("outside:", 0), std::string::npos) << stop;
  }
  EXPECT_TRUE(app->screenshot("settings-close-focused"));
  ASSERT_TRUE(app->press_key("Tab"));
  EXPECT_EQ(focused(*app), round.front());

  // Shift+Tab, which the engine delivers without a key name, goes the same round backwards:
  // written down front first, it is the forward round again.
  std::vector<std::string> back;
  for (std::size_t step = 0; step < round.size(); ++step) {
    ASSERT_TRUE(app->press_key("Tab", true));
    back.insert(back.begin(), focused(*app));
  }
  EXPECT_EQ(back, round);

  // Escape leaves the settings open; Enter on the backdrop closes them.
  ASSERT_TRUE(app->press_key("Tab", true));
  ASSERT_EQ(focused(*app), "Ayarları kapat");
  ASSERT_TRUE(app->press_key("Escape"));
  EXPECT_TRUE(app->shows_text("Güncellemeleri denetle"));
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->wait_for_text_gone("Güncellemeleri denetle"));
  EXPECT_EQ(app->finish(), 0);
}

TEST(SettingsOverlay, PasswordAutoLockAndBackupOfTheVault) {
  AppWorld world;
  auto app = open_vault(world);
  testing::TempDir backups;
  ASSERT_TRUE(app->click("Ayarlar"));
  ASSERT_TRUE(app->click("Kasa"));
  ASSERT_TRUE(app->wait_for_text("Anahtar işletim sisteminin anahtar deposunda"));
  EXPECT_TRUE(app->shows_text("Kasa dosyası: " + (world.data_dir() / "vault.db").string()));

  ASSERT_TRUE(app->click("Parola koy"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni ana parola']", "güçlü parola 1"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni parolayı tekrar yazın']", "güçlü parola 1"));
  ASSERT_TRUE(app->click("Parolayı koy"));
  ASSERT_TRUE(app->wait_for_text("Ek ana parola açık"));
  EXPECT_EQ(value_of(*app, "vault_status")["mode"], "password");
  EXPECT_TRUE(app->screenshot("settings-vault-password"));

  // A wrong current password: the core's message, and the form keeps what was typed.
  ASSERT_TRUE(app->click("Değiştir"));
  ASSERT_TRUE(app->type("input[aria-label='Mevcut ana parola']", "yanlış parola"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni ana parola']", "daha güçlü parola 2"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni parolayı tekrar yazın']", "daha güçlü parola 2"));
  ASSERT_TRUE(app->click("Parolayı değiştir"));
  ASSERT_TRUE(app->wait_for_text("Kasa açılamadı — anahtar veya parola hatalı."));
  EXPECT_EQ(app->evaluate("return document.querySelector(\"input[aria-label='Mevcut ana "
                          "parola']\").value;")
                .value("value", Json()),
            "yanlış parola");
  EXPECT_TRUE(app->screenshot("settings-vault-wrong-password"));
  ASSERT_TRUE(app->type("input[aria-label='Mevcut ana parola']", "güçlü parola 1"));
  ASSERT_TRUE(app->click("Parolayı değiştir"));
  ASSERT_TRUE(app->wait_for_text_gone("Parolayı değiştir"));
  EXPECT_FALSE(app->shows_text("Kasa açılamadı — anahtar veya parola hatalı."));

  ASSERT_TRUE(app->click("Kaldır"));
  ASSERT_TRUE(app->type("input[aria-label='Mevcut ana parola']", "daha güçlü parola 2"));
  ASSERT_TRUE(app->click("Parolayı kaldır"));
  ASSERT_TRUE(app->wait_for_text("Anahtar işletim sisteminin anahtar deposunda"));
  EXPECT_EQ(value_of(*app, "vault_status")["mode"], "keychain");

  ASSERT_TRUE(choose(*app, "Otomatik kilit süresi", "15"));
  // The page shows the choice at once and stores it after: wait for the core to hold it.
  ASSERT_TRUE(app->wait_for_answer("vault_prefs_get", "autoLockMinutes", 15));
  EXPECT_EQ(value_of(*app, "vault_prefs_get")["autoLockMinutes"], 15);

  const auto backup = backups.path() / "Mirvak-Kasa-yedek.mirvakkasa";
  ASSERT_TRUE(app->click("Yedek al"));
  ASSERT_FALSE(app->process().answer_dialog(Json{{"accept", {backup.string()}}}).contains("error"));
  ASSERT_TRUE(app->wait_for_text("Yedek kaydedildi: " + backup.string()));
  EXPECT_TRUE(std::filesystem::file_size(backup) > 0);
  EXPECT_TRUE(app->screenshot("settings-vault-backup"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

// Regression: after a phrase unlock whose key could not be written back (no key store), the
// section said the key was in the key store and the vault opened by itself, and "Parola koy"
// failed with the store's English text. Now it says what holds, and the refusal says why.
TEST(SettingsOverlay, WithoutAKeyStoreTheVaultSectionSaysWhatHoldsAndWhyNoPasswordGoesOn) {
  std::string phrase;
  AppWorld first;
  {
    auto app = first.start();
    const Json created = value_of(*app, "vault_create", Json{{"password", nullptr}});
    for (const auto& word : created.value("recoveryPhrase", Json::array())) {
      if (!phrase.empty()) phrase += ' ';
      phrase += word.get<std::string>();
    }
    ASSERT_EQ(app->finish(), 0);
  }
  // The same vault files where no key store answers.
  AppWorld bare(AppWorld::KeyStore::Unreachable);
  std::filesystem::create_directories(bare.data_dir());
  std::filesystem::copy(first.data_dir(), bare.data_dir(),
                        std::filesystem::copy_options::recursive);
  const std::string record = testing::read_file_text(bare.data_dir() / "vault.key.json");

  auto app = bare.start();
  ASSERT_TRUE(app->type("textarea", phrase));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->click("Ayarlar"));
  ASSERT_TRUE(app->click("Kasa"));
  ASSERT_TRUE(app->wait_for_text("Anahtar bu cihazda saklanmıyor"));
  EXPECT_TRUE(
      app->shows_text("Anahtar, işletim sisteminin anahtar deposuna yazılamadı. Kasa "
                      "kendiliğinden açılmaz; açmak için kurtarma ifadeniz gerekir."));
  EXPECT_FALSE(app->shows_text("Anahtar işletim sisteminin anahtar deposunda"));
  EXPECT_FALSE(app->shows_text("kendiliğinden açılır"));

  ASSERT_TRUE(app->click("Parola koy"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni ana parola']", "güçlü parola 1"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni parolayı tekrar yazın']", "güçlü parola 1"));
  ASSERT_TRUE(app->click("Parolayı koy"));
  ASSERT_TRUE(app->wait_for("[role=alert]"));
  const std::string shown = text_of(*app, "[role=alert]").get<std::string>();
  EXPECT_EQ(shown.rfind("Parola konamadı: kasa anahtarının işletim sisteminin anahtar deposunda "
                        "kopyası kalmadığı doğrulanamadı. Orada bir kopya kalırsa kasa parolasız "
                        "da açılabilir. Anahtar deposunun (Secret Service) çalıştığından emin olup "
                        "yeniden deneyin. Ayrıntı: Anahtar zinciri hatası: Couldn't access",
                        0),
            0u)
      << shown;
  EXPECT_TRUE(app->screenshot("settings-vault-no-key-store"));
  EXPECT_EQ(testing::read_file_text(bare.data_dir() / "vault.key.json"), record)
      << "the mode is unchanged";
  EXPECT_EQ(value_of(*app, "vault_status")["mode"], "keychain");
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

TEST(SettingsOverlay, TheVaultSectionTellsOfItsLastActionOnly) {
  AppWorld world;
  auto app = open_vault(world);
  testing::TempDir backups;
  const std::string refused = "Kasa açılamadı — anahtar veya parola hatalı.";
  const auto open_section = [&] {
    ASSERT_TRUE(app->click("Ayarlar"));
    ASSERT_TRUE(app->click("Kasa"));
    ASSERT_TRUE(app->wait_for_text("Boşta kalınca kasayı kilitle"));
  };
  // Each backup to a new file (the save dialog would ask before replacing one): its notice.
  int backups_made = 0;
  const auto back_up = [&] {
    const auto backup =
        backups.path() / ("Mirvak-Kasa-" + std::to_string(++backups_made) + ".mirvakkasa");
    ASSERT_TRUE(app->click("Yedek al"));
    ASSERT_FALSE(
        app->process().answer_dialog(Json{{"accept", {backup.string()}}}).contains("error"));
    ASSERT_TRUE(app->wait_for_text("Yedek kaydedildi: " + backup.string()));
  };
  open_section();
  ASSERT_TRUE(app->click("Parola koy"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni ana parola']", "güçlü parola 1"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni parolayı tekrar yazın']", "güçlü parola 1"));
  ASSERT_TRUE(app->click("Parolayı koy"));
  ASSERT_TRUE(app->wait_for_text("Ek ana parola açık"));

  // A refused password change, then a backup: only the backup's notice is left.
  ASSERT_TRUE(app->click("Değiştir"));
  ASSERT_TRUE(app->type("input[aria-label='Mevcut ana parola']", "yanlış parola"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni ana parola']", "daha güçlü parola 2"));
  ASSERT_TRUE(app->type("input[aria-label='Yeni parolayı tekrar yazın']", "daha güçlü parola 2"));
  ASSERT_TRUE(app->click("Parolayı değiştir"));
  ASSERT_TRUE(app->wait_for_text(refused));
  back_up();
  EXPECT_FALSE(app->shows_text(refused));
  EXPECT_TRUE(app->screenshot("settings-vault-last-action"));

  // The same refusal after the backup: only the refusal is left.
  ASSERT_TRUE(app->click("Parolayı değiştir"));
  ASSERT_TRUE(app->wait_for_text(refused));
  EXPECT_FALSE(app->shows_text("Yedek kaydedildi"));

  // Closing the overlay ends it.
  ASSERT_TRUE(app->click("Ayarları kapat"));
  open_section();
  EXPECT_FALSE(app->shows_text(refused));
  back_up();
  ASSERT_TRUE(app->click("Ayarları kapat"));
  open_section();
  EXPECT_FALSE(app->shows_text("Yedek kaydedildi"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

TEST(SettingsOverlay, AFailedDestructionShowsTheCoresMessageAndTheTypedWordsDestroyTheVault) {
  AppWorld world;
  auto app = open_vault(world);
  ASSERT_TRUE(app->click("Ayarlar"));
  ASSERT_TRUE(app->click("Gelişmiş"));
  ASSERT_TRUE(app->wait_for_text("Bu cihazdaki kasayı sil"));
  ASSERT_TRUE(app->click("Klasörde göster"));
  const auto opened = world.wait_for_opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find(world.data_dir().string()), std::string::npos) << opened[0];

  // Lower case, or a dotless I, keeps the button shut.
  for (const char* wrong : {"kasayı sil", "KASAYI SIL"}) {
    ASSERT_TRUE(app->type("input[aria-label='Silme onayı']", wrong));
    EXPECT_EQ(app->button_state("Kasayı sil"), "disabled") << wrong;
  }
  // The key record cannot be removed (a folder with a file in it stands in its place): the core
  // refuses, and the danger card says why.
  const auto record = world.data_dir() / "vault.key.json";
  std::filesystem::remove(record);
  std::filesystem::create_directory(record);
  std::ofstream(record / "kalan") << "x";
  ASSERT_TRUE(app->type("input[aria-label='Silme onayı']", "  KASAYI SİL "));
  ASSERT_TRUE(app->click("Kasayı sil"));
  ASSERT_TRUE(app->wait_for(".danger-card [role=alert]"));
  const Json message = text_of(*app, ".danger-card [role=alert]");
  EXPECT_TRUE(message.get<std::string>().starts_with("Dosya hatası: ")) << message.dump();
  EXPECT_TRUE(app->screenshot("settings-destroy-refused"));

  std::filesystem::remove_all(record);
  ASSERT_TRUE(app->click("Kasayı sil"));
  // No vault any more: the first-run screens come back, the sign-in first (never skipped here).
  ASSERT_TRUE(app->click("Şimdilik giriş yapmadan devam et"));
  ASSERT_TRUE(app->wait_for_text("Kasanızı oluşturun"));
  EXPECT_FALSE(std::filesystem::exists(world.data_dir() / "vault.db"));
  EXPECT_EQ(value_of(*app, "vault_status")["exists"], false);
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

TEST(SettingsOverlay, TheAccountAndItsUsageComeFromTheCloudAndSigningOutLeavesTheVault) {
  FakeCloud cloud;
  testing::answer_subscribed_account(cloud);
  AppWorld world;
  world.set_cloud(cloud);
  testing::create_keychain_vault(world);
  testing::store_world_session_token(world);
  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));

  ASSERT_TRUE(app->click("Ayarlar"));
  ASSERT_TRUE(app->click("Hesap"));
  ASSERT_TRUE(app->wait_for_text("ayse@buro.example"));
  EXPECT_TRUE(app->shows_text("Ayşe Yılmaz"));
  EXPECT_TRUE(app->screenshot("settings-account"));
  ASSERT_TRUE(app->click("Web'de düzenle"));
  const auto opened = world.wait_for_opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].ends_with("/dashboard/profile")) << opened[0];

  ASSERT_TRUE(app->click("Kullanım"));
  ASSERT_TRUE(app->wait_for_text("Kullanım ve Limitler"));
  EXPECT_TRUE(app->shows_text("8 / 10"));
  EXPECT_TRUE(app->shows_text("7 / 10"));
  EXPECT_TRUE(app->shows_text("hakkınızın %80'ini kullandınız."));
  EXPECT_TRUE(app->screenshot("settings-usage"));

  ASSERT_TRUE(app->click("Hesap"));
  ASSERT_TRUE(app->click("Oturumu kapat"));
  ASSERT_TRUE(app->wait_for_text_gone("ayse@buro.example"));
  EXPECT_EQ(app->button_state("Kullanım"), "absent");
  EXPECT_EQ(value_of(*app, "account_status")["signedIn"], false);
  EXPECT_EQ(value_of(*app, "vault_status")["unlocked"], true);
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

}  // namespace
}  // namespace mirvak
