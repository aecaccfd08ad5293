// The update banner of the real application against an update host on 127.0.0.1: this build
// keeps the verified package instead of installing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/app_world.h"
#include "support/running_app.h"
#include "support/signed_in_app.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

namespace mirvak {
namespace {

using testing::AppWorld;

TEST(UpdateBanner, AKeptPackageIsNamedAndNoRestartIntoTheSameVersionIsOffered) {
  testing::TempDir temp;
  const testing::KeyPair key(temp.path(), "update");
  std::string package;
  for (std::size_t i = 0; package.size() < 64 * 1024; ++i)
    package += static_cast<char>((i * 2246822519u) >> 11);
  testing::write_file(temp.path() / "package.bin", package);
  testing::UpdateServer server;
  const std::string offered = testing::version_above_app();
  server.set_package(package);
  server.set_manifest(
      testing::update_manifest(offered, server.url("/packages/app.update"),
                               key.sign(temp.path() / "package.bin", "timestamp:1765000000")));

  AppWorld world;
  world.set_updates(server.url("/desktop/update.json"), key.config_text());
  testing::create_keychain_vault(world);
  auto app = world.start();
  // This build only keeps the package: it promises no restart from the start.
  ASSERT_TRUE(app->wait_for_text("Mirvak AI Verovuzo " + offered +
                                 " hazır. Bu uygulama güncellemeleri kendisi "
                                 "kurmaz: paket indirilip imzası doğrulanınca veri klasörüne "
                                 "kaydedilir."));
  EXPECT_FALSE(app->shows_text("yeniden başlar"));
  ASSERT_TRUE(app->click("İndir ve doğrula"));

  const auto kept = world.data_dir() / "updates" / ("mirvak-ai-rerazovu-" + offered + ".update");
  ASSERT_TRUE(
      app->wait_for_text("Mirvak AI Verovuzo " + offered +
                         " indirildi ve imzası doğrulandı. Bu "
                         "uygulama güncellemeleri kendisi kurmaz; paket şuraya kaydedildi: " +
                         kept.string()));
  EXPECT_EQ(testing::read_file_text(kept), package);
  // The same process goes on: no restart that would come back to this version.
  EXPECT_EQ(app->button_state("İndir ve doğrula"), "absent");
  EXPECT_EQ(app->button_state("Güncelle ve yeniden başlat"), "absent");
  EXPECT_TRUE(app->shows_text("KASA AÇIK"));
  EXPECT_TRUE(app->screenshot("update-banner-kept"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

}  // namespace
}  // namespace mirvak
