// The set-up, phrase and unlock screens and the shell, on the real application and core.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/app_world.h"
#include "support/running_app.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::AppWorld;
using testing::RunningApp;

// Every screen keeps to the page's security policy.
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

// A new vault (under `password`, if one is given) with one conversation, backed up to `backup`
// through the real save dialog; its recovery phrase. The application has ended when it returns.
std::string backed_up_vault(const std::filesystem::path& backup, const Json& password = nullptr) {
  AppWorld world;
  auto app = world.start();
  const Json created = app->invoke("vault_create", Json{{"password", password}});
  EXPECT_TRUE(created.contains("value")) << created.dump();
  std::string phrase;
  for (const auto& word : created.value("value", Json()).value("recoveryPhrase", Json::array())) {
    if (!phrase.empty()) phrase += ' ';
    phrase += word.get<std::string>();
  }
  EXPECT_TRUE(
      app->invoke("conversation_create", Json{{"title", "Kira tespit davası"}}).contains("value"));
  EXPECT_TRUE(app->process().start_script(
      "window.backupDone = mirvak.invoke('vault_backup').then((v) => ({value: v}), "
      "(e) => ({error: String(e)}));"));
  EXPECT_FALSE(app->process().answer_dialog(Json{{"accept", {backup.string()}}}).contains("error"));
  const Json saved = app->evaluate("return await window.backupDone;").value("value", Json());
  EXPECT_EQ(saved.value("value", Json()), backup.string()) << saved.dump();
  EXPECT_EQ(app->finish(), 0);
  return phrase;
}

// The copy of a password vault opens with its phrase and then lives in the key store: the shell
// says it no longer asks for the password, and leads to where one is set.
TEST(VaultScreens, ARestoredBackupOpensWithItsRecoveryPhraseOnlyAndSaysItAsksNoPassword) {
  testing::TempDir backups;
  const auto backup = backups.path() / "Mirvak-Kasa-yedek.mirvakkasa";
  const std::string phrase = backed_up_vault(backup, "eski parola 1");
  ASSERT_FALSE(phrase.empty());

  AppWorld second;
  auto app = second.start();
  ASSERT_TRUE(app->click("Şimdilik giriş yapmadan devam et"));
  ASSERT_TRUE(app->click("Yedekten geri yükle"));
  const Json chosen = app->process().answer_dialog(Json{{"accept", {backup.string()}}});
  ASSERT_FALSE(chosen.contains("error")) << chosen.dump();

  // No key record came with the backup: only the phrase opens it, and no form offers a password.
  ASSERT_TRUE(app->wait_for_text("Kasa anahtarı bu cihazda bulunamadı."));
  EXPECT_FALSE(app->shows_text("Parolamı unuttum — kurtarma ifadesi"));
  EXPECT_FALSE(app->shows_text("Parolayla aç"));
  EXPECT_EQ(status_of(*app)["mode"], nullptr);
  EXPECT_TRUE(app->screenshot("unlock-after-restore"));
  ASSERT_TRUE(app->type("textarea", "  " + phrase + "  "));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  const Json conversations = app->invoke("conversation_list");
  ASSERT_EQ(conversations.value("value", Json()).size(), 1u) << conversations.dump();
  EXPECT_EQ(conversations["value"][0]["title"], "Kira tespit davası");

  ASSERT_TRUE(app->wait_for_text("Geri yüklenen kasa artık ana parola sormuyor"));
  EXPECT_TRUE(app->shows_text("Ayarlar › Kasa bölümünde “Parola koy” ile belirleyin."));
  EXPECT_EQ(status_of(*app)["mode"], "keychain");
  EXPECT_TRUE(app->screenshot("restored-copy-asks-no-password"));
  expect_no_policy_breach(*app);
  ASSERT_TRUE(app->click_element("[role=status] .update-banner-button"));
  ASSERT_TRUE(app->wait_for_text("Anahtar işletim sisteminin anahtar deposunda"));
  EXPECT_FALSE(app->shows_text("Geri yüklenen kasa artık ana parola sormuyor"));
  EXPECT_TRUE(app->screenshot("restored-copy-vault-settings"));

  // Told once: a lock and the key store's unlock bring it back no more.
  ASSERT_TRUE(app->click("Ayarları kapat"));
  ASSERT_TRUE(app->click("Hesap menüsü"));
  ASSERT_TRUE(app->click("Kasayı kilitle"));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  EXPECT_FALSE(app->shows_text("Geri yüklenen kasa artık ana parola sormuyor"));
  EXPECT_EQ(app->finish(), 0);
}

// A file's bytes, to show that nothing wrote to it.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(VaultScreens, ARestoredCopyThatWillNotOpenIsRemovedForAnotherBackupWhichThenOpens) {
  // A real backup made by the application, and 100 KB of random bytes named like one.
  testing::TempDir backups;
  const auto backup = backups.path() / "Mirvak-Kasa-gercek.mirvakkasa";
  const auto random = backups.path() / "Mirvak-Kasa-bozuk.mirvakkasa";
  const std::string phrase = backed_up_vault(backup);
  ASSERT_FALSE(phrase.empty());
  {
    std::mt19937 bits(20251217);
    std::string noise(100 * 1024, '\0');
    for (auto& byte : noise) byte = static_cast<char>(bits() & 0xff);
    std::ofstream(random, std::ios::binary) << noise;
  }
  const std::string backup_bytes = bytes_of(backup);
  const std::string random_bytes = bytes_of(random);

  AppWorld second;
  {
    auto app = second.start();
    ASSERT_TRUE(app->click("Şimdilik giriş yapmadan devam et"));
    ASSERT_TRUE(app->click("Yedekten geri yükle"));
    ASSERT_FALSE(
        app->process().answer_dialog(Json{{"accept", {random.string()}}}).contains("error"));
    ASSERT_TRUE(app->type("textarea", phrase));
    ASSERT_TRUE(app->click("Kasayı aç"));
    ASSERT_TRUE(app->wait_for_text("Kasa açılamadı — anahtar veya parola hatalı."));
    ASSERT_EQ(app->finish(), 0);
  }

  // After a restart the copy still will not open, and the screen leads back.
  auto app = second.start();
  ASSERT_TRUE(app->wait_for_text("Kasa anahtarı bu cihazda bulunamadı."));
  EXPECT_TRUE(app->screenshot("unlock-restored-way-back"));
  ASSERT_TRUE(app->click("Başka bir yedek seç ya da yeni kasa oluştur"));
  ASSERT_TRUE(app->wait_for_text("Geri yüklenen kasa kaldırılsın mı?"));
  EXPECT_TRUE(app->shows_text("Seçtiğiniz yedek dosyası olduğu gibi kalır."));
  EXPECT_TRUE(app->screenshot("unlock-restored-remove"));
  // Giving up changes nothing.
  ASSERT_TRUE(app->click("Vazgeç"));
  ASSERT_TRUE(app->wait_for_text_gone("Geri yüklenen kasa kaldırılsın mı?"));
  EXPECT_TRUE(std::filesystem::exists(second.data_dir() / "vault.db"));

  ASSERT_TRUE(app->click("Başka bir yedek seç ya da yeni kasa oluştur"));
  ASSERT_TRUE(app->click("Kopyayı kaldır"));
  ASSERT_TRUE(app->click("Şimdilik giriş yapmadan devam et"));
  ASSERT_TRUE(app->wait_for_text("Kasanızı oluşturun"));
  EXPECT_FALSE(std::filesystem::exists(second.data_dir() / "vault.db"));

  ASSERT_TRUE(app->click("Yedekten geri yükle"));
  ASSERT_FALSE(app->process().answer_dialog(Json{{"accept", {backup.string()}}}).contains("error"));
  ASSERT_TRUE(app->wait_for_text("Kasa anahtarı bu cihazda bulunamadı."));
  ASSERT_TRUE(app->type("textarea", phrase));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  const Json conversations = app->invoke("conversation_list");
  ASSERT_EQ(conversations.value("value", Json()).size(), 1u) << conversations.dump();
  EXPECT_EQ(conversations["value"][0]["title"], "Kira tespit davası");
  // An opened vault has its key mode: the way back is offered no more.
  ASSERT_TRUE(app->click("Hesap menüsü"));
  ASSERT_TRUE(app->click("Kasayı kilitle"));
  ASSERT_TRUE(app->wait_for_text("Kasa kilitli"));
  EXPECT_FALSE(app->shows_text("Başka bir yedek seç ya da yeni kasa oluştur"));

  EXPECT_EQ(bytes_of(backup), backup_bytes);
  EXPECT_EQ(bytes_of(random), random_bytes);
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

// Regression: where no key store answers, a restored copy opened with its phrase never gets a
// key record, and its unlock screen kept offering a one-click removal, which deleted what had
// been added since the restore. Only a copy no unlock has opened has that way back.
TEST(VaultScreens, WithoutAKeyStoreARestoredCopyInUseHasNoOneClickRemoval) {
  testing::TempDir backups;
  const auto backup = backups.path() / "Mirvak-Kasa-yedek.mirvakkasa";
  const std::string phrase = backed_up_vault(backup);
  ASSERT_FALSE(phrase.empty());
  const std::string offer = "Başka bir yedek seç ya da yeni kasa oluştur";

  AppWorld bare(AppWorld::KeyStore::Unreachable);
  {
    auto app = bare.start();
    ASSERT_TRUE(app->click("Şimdilik giriş yapmadan devam et"));
    ASSERT_TRUE(app->click("Yedekten geri yükle"));
    ASSERT_FALSE(
        app->process().answer_dialog(Json{{"accept", {backup.string()}}}).contains("error"));
    ASSERT_TRUE(app->wait_for_text("Kasa anahtarı bu cihazda bulunamadı."));
    EXPECT_TRUE(app->shows_text(offer)) << "a copy never opened keeps its way back";
    EXPECT_EQ(status_of(*app)["unopenedCopy"], true);

    ASSERT_TRUE(app->type("textarea", phrase));
    ASSERT_TRUE(app->click("Kasayı aç"));
    ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
    const Json opened = status_of(*app);
    EXPECT_EQ(opened["mode"], nullptr) << "the key could not be written back";
    EXPECT_EQ(opened["keyInKeychain"], false);
    // Used: a conversation added after the restore.
    ASSERT_TRUE(app->invoke("conversation_create", Json{{"title", "Geri yüklemeden sonra"}})
                    .contains("value"));

    ASSERT_TRUE(app->click("Hesap menüsü"));
    ASSERT_TRUE(app->click("Kasayı kilitle"));
    ASSERT_TRUE(app->wait_for_text("Kasa anahtarı bu cihazda bulunamadı."));
    EXPECT_FALSE(app->shows_text(offer));
    EXPECT_EQ(status_of(*app)["unopenedCopy"], false);
    EXPECT_TRUE(app->screenshot("unlock-restored-in-use"));
    ASSERT_EQ(app->finish(), 0);
  }

  // Nor at the next start; and the core refuses the one-step removal if asked directly.
  auto app = bare.start();
  ASSERT_TRUE(app->wait_for_text("Kasa anahtarı bu cihazda bulunamadı."));
  EXPECT_FALSE(app->shows_text(offer));
  const Json refused = app->invoke("vault_discard_restored");
  EXPECT_EQ(refused.value("error", Json()),
            "Yalnızca hiç açılmamış, geri yüklenmiş bir kopya tek adımda kaldırılabilir. Bu "
            "kasayı silmek için açın ve Ayarlar › Gelişmiş bölümünde “KASAYI SİL” yazın.")
      << refused.dump();
  ASSERT_TRUE(app->type("textarea", phrase));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  const Json conversations = app->invoke("conversation_list");
  EXPECT_EQ(conversations.value("value", Json()).size(), 2u) << conversations.dump();
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

// Regression: with no key store a vault with a master password could not be made, although
// such a vault puts nothing there; and the refusals of the key store's ways were its English
// text alone. Now they say what failed and point to the master password.
TEST(VaultScreens, WithoutAKeyStoreAVaultWithAMasterPasswordIsCreatedAndOpens) {
  AppWorld bare(AppWorld::KeyStore::Unreachable);
  auto app = bare.start();
  ASSERT_TRUE(app->click("Şimdilik giriş yapmadan devam et"));
  ASSERT_TRUE(app->wait_for_text("Kasanızı oluşturun"));
  ASSERT_TRUE(app->click("Kasayı oluştur ve başla"));
  ASSERT_TRUE(app->wait_for("[role=alert]"));
  const std::string refused =
      app->evaluate("return document.querySelector('[role=alert]').textContent")
          .value("value", Json(""))
          .get<std::string>();
  EXPECT_EQ(refused.rfind("Anahtar zinciri hatası: Kasa oluşturulamadı: kasa anahtarı bu "
                          "cihazın anahtar deposuna kaydedilemedi. Anahtar deposu olmadan da kasa "
                          "kurabilirsiniz: “Ek ana parola” seçeneğini açıp bir parola "
                          "belirleyin; kasa o parolayla açılır. Ayrıntı: Couldn't access",
                          0),
            0u)
      << refused;
  EXPECT_FALSE(std::filesystem::exists(bare.data_dir() / "vault.db"));
  EXPECT_TRUE(app->screenshot("vault-setup-no-key-store"));
  ASSERT_TRUE(app->click("Ek ana parola"));
  ASSERT_TRUE(app->type("input[placeholder='Ana parola (en az 8 karakter)']", "güçlü parola 1"));
  ASSERT_TRUE(app->type("input[placeholder='Parolayı tekrar yazın']", "güçlü parola 1"));
  ASSERT_TRUE(app->click("Kasayı oluştur ve başla"));
  ASSERT_TRUE(app->wait_for_text("Bu 12 kelimeyi yazın"));
  EXPECT_FALSE(app->shows_text("secure storage"));
  ASSERT_TRUE(app->click("Kurtarma ifadesini güvenli bir yere yazdım."));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  EXPECT_EQ(status_of(*app)["mode"], "password");

  // "Kaldır" would hand the key to the store: refused, saying the password stays.
  ASSERT_TRUE(app->click("Ayarlar"));
  ASSERT_TRUE(app->click("Kasa"));
  ASSERT_TRUE(app->click("Kaldır"));
  ASSERT_TRUE(app->type("input[aria-label='Mevcut ana parola']", "güçlü parola 1"));
  ASSERT_TRUE(app->click("Parolayı kaldır"));
  ASSERT_TRUE(
      app->wait_for_text("Parola kaldırılamadı: kasa anahtarı bu cihazın anahtar "
                         "deposuna yazılamadı; kasa parolayla açılmaya devam ediyor."));
  EXPECT_TRUE(app->screenshot("settings-remove-password-no-key-store"));
  EXPECT_EQ(status_of(*app)["mode"], "password");
  ASSERT_TRUE(app->click("Ayarları kapat"));

  ASSERT_TRUE(app->click("Hesap menüsü"));
  ASSERT_TRUE(app->click("Kasayı kilitle"));
  ASSERT_TRUE(app->wait_for_text("Kasa ana parolanızla şifrelendi."));
  ASSERT_TRUE(app->type("input[type=password]", "güçlü parola 1"));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

// The phrase form says why the key store did not open the vault: a store that holds no key of
// it, or one that cannot be reached, which is no sign that the key is missing.
TEST(VaultScreens, AKeychainVaultTheKeyStoreCannotOpenAsksForThePhraseSayingWhyWithoutAnError) {
  AppWorld first;
  const std::string phrase = [&] {
    auto app = first.start();
    const Json created = app->invoke("vault_create", Json{{"password", nullptr}});
    std::string words;
    for (const auto& word : created.value("value", Json()).value("recoveryPhrase", Json())) {
      words += (words.empty() ? "" : " ") + word.get<std::string>();
    }
    EXPECT_EQ(app->finish(), 0);
    return words;
  }();
  ASSERT_FALSE(phrase.empty());
  struct Case {
    const char* label;
    AppWorld::KeyStore store;
    const char* lead;
    const char* screenshot;
  };
  const Case cases[] = {
      {"a key store that never held the key", AppWorld::KeyStore::Unlocked,
       "Kasa anahtarı bu cihazın anahtar deposunda kayıtlı değil. Kasayı kurtarma ifadenizle "
       "açın.",
       "unlock-key-not-in-store"},
      {"no key store", AppWorld::KeyStore::Unreachable,
       "Kasa anahtarı bu cihazın anahtar deposundan alınamadı: depoya ulaşılamadı ya da depo "
       "anahtarı vermedi.",
       "unlock-no-key-store"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The same vault files on another machine.
    AppWorld second(c.store);
    std::filesystem::create_directories(second.data_dir());
    std::filesystem::copy(first.data_dir(), second.data_dir(),
                          std::filesystem::copy_options::recursive);

    auto app = second.start();
    ASSERT_TRUE(app->wait_for_text(c.lead));
    EXPECT_FALSE(app->shows_text("bu cihazda bulunamadı"));
    EXPECT_FALSE(app->shows_text("Kasa kilitli"));
    EXPECT_FALSE(app->shows_text("Kurtarma ifadesiyle aç"));
    EXPECT_EQ(
        app->evaluate("return document.querySelectorAll('[role=alert]').length").value("value", -1),
        0);
    EXPECT_EQ(status_of(*app)["mode"], "keychain");
    EXPECT_TRUE(app->screenshot(c.screenshot));
    ASSERT_TRUE(app->type("textarea", phrase));
    ASSERT_TRUE(app->click("Kasayı aç"));
    ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
    EXPECT_FALSE(app->shows_text("Geri yüklenen kasa artık ana parola sormuyor"))
        << "a vault with its key record is no restored copy";
    EXPECT_EQ(app->finish(), 0);
  }
}

}  // namespace
}  // namespace mirvak
