// The page drives the updater of the real application (WebKitGTK under Xvfb) against an update
// host on 127.0.0.1, with keys made by minisign.
#include <gtest/gtest.h>

#include <memory>

#include "base/app_identity.h"
#include "support/driven_process.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

namespace mirvak {
namespace {

using testing::DrivenProcess;

// The constructor prepares a signed package and a manifest on the local host; start() launches the
// application separately, so that a test can first change what the host serves.
class PageUpdateTest : public ::testing::Test {
 protected:
  PageUpdateTest() : key_(temp_.path(), "update") {
    // Fills the package to exactly 150 * 1024 = 153600 bytes. They are computed from the index, so
    // each run serves and signs the same content.
    for (std::size_t i = 0; package_.size() < 150 * 1024; ++i)
      package_ += static_cast<char>((i * 2246822519u) >> 11);
    // The signature is made from a file, so the bytes have to be on disk before key_.sign is
    // called below.
    testing::write_file(temp_.path() / "package.bin", package_);
    server_.set_package(package_);
    server_.set_manifest(
        testing::update_manifest(offered_, server_.url("/packages/app.update"),
                                 key_.sign(temp_.path() / "package.bin", "timestamp:1765000000")));
  }

  // The address and the public key reach the process through its environment, so it checks against
  // this fixture's host and key pair. Both XDG folders lie in the temporary folder, which keeps
  // each test's data apart. The function returns void because ASSERT_TRUE needs that.
  void start() {
    std::filesystem::create_directories(temp_.path() / "run");
    std::filesystem::create_directories(temp_.path() / "data");
    app_ = std::make_unique<DrivenProcess>(
        DrivenProcess::Options{std::filesystem::path(MIRVAK_BINARY_DIR) / "mirvak-desktop",
                               {"--automation"},
                               {{"XDG_RUNTIME_DIR", (temp_.path() / "run").string()},
                                {"XDG_DATA_HOME", (temp_.path() / "data").string()},
                                {"MIRVAK_TEST_AUTOMATION", "1"},
                                {"MIRVAK_UPDATE_URL", server_.url("/desktop/update.json")},
                                {"MIRVAK_UPDATE_PUBKEY", key_.config_text()}},
                               temp_.path() / "stderr.txt"});
    ASSERT_TRUE(app_->wait_ready()) << app_->stderr_text();
  }

  // An error in the answer is recorded without ending the test; a script that gives no value
  // yields a null Json.
  Json page_value(const std::string& script) {
    const Json answer = app_->evaluate(script);
    EXPECT_FALSE(answer.contains("error")) << answer.dump();
    return answer.value("value", Json());
  }

  // Checks, then installs while recording the download's events.
  Json check_and_install() {
    // Listening starts before the install, so the first event is not missed. A rejection is caught
    // and returned as data, which lets the same helper serve the test where the install must fail.
    // The recorder sits on `window` because a later, separate script reads it.
    Json got = page_value(R"(
        const found = await mirvak.invoke('plugin:updater|check');
        window.downloadEvents = [];
        window.stopRecording = mirvak.listen('updater-download',
                                             (payload) => window.downloadEvents.push(payload));
        let installed;
        try {
          installed = {path: await mirvak.invoke('plugin:updater|download_and_install')};
        } catch (e) {
          installed = {rejected: e.message};
        }
        return {found, installed};)");
    // The shell hands each event to the page before it sends the answer, as a script run in the
    // page, in order with the automation's scripts: the next one finds every event delivered.
    got["events"] = page_value("window.stopRecording(); return window.downloadEvents;");
    return got;
  }

  // Order matters: key_ is built from the path of temp_, and the constructor body uses all members
  // but app_. As the last one declared, app_ is destroyed first, while the host and the folder
  // still exist.
  testing::TempDir temp_;
  testing::KeyPair key_;
  const std::string offered_ = testing::version_above_app();
  std::string package_;
  testing::UpdateServer server_;
  std::unique_ptr<DrivenProcess> app_;
};

TEST_F(PageUpdateTest, TheFoundUpdateIsDownloadedWithProgressAndKept) {
  start();
  const Json got = check_and_install();
  EXPECT_EQ(got["found"]["version"], offered_);
  EXPECT_EQ(got["found"]["currentVersion"], MIRVAK_APP_VERSION);
  EXPECT_EQ(got["found"]["body"], "Yenilikler");
  // This build keeps the package instead of installing it, and says so before the download.
  EXPECT_EQ(got["found"]["installs"], false);

  // The kept file lies under the data folder handed to the process, and its name carries the
  // offered version.
  const auto kept = temp_.path() / "data" / "ai.mirvak.desktop" / "updates" /
                    ("mirvak-ai-rerazovu-" + offered_ + ".update");
  // The whole object is compared, so a rejection fails here too, before the file is read.
  ASSERT_EQ(got["installed"], (Json{{"path", kept.string()}})) << got.dump();
  EXPECT_EQ(testing::read_file_text(kept), package_);

  const Json& events = got["events"];
  // The least possible is Started, one Progress and Finished.
  ASSERT_GE(events.size(), 3u) << events.dump();
  EXPECT_EQ(events.front().value("event", ""), "Started");
  EXPECT_EQ(events.front().value("contentLength", Json()), package_.size());
  EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
  std::size_t received = 0;
  // Leaves out the first and last events, checked above. With three events only index 1 is
  // visited. The chunk lengths have to add up to the 153600 bytes of the package, however they
  // were split.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i]["event"], "Progress") << events.dump();
    received += events[i]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, package_.size());
  EXPECT_EQ(app_->finish(), 0);
}

TEST_F(PageUpdateTest, AChangedPackageIsRefusedWithTheUpdatersMessage) {
  std::string changed = package_;
  // Flips one bit and keeps the length, so the size cannot give the change away. The manifest
  // still carries the signature of the original bytes.
  changed[1000] ^= 0x20;
  server_.set_package(changed);
  start();
  const Json got = check_and_install();
  // The check itself still succeeds, since the manifest is unchanged; the refusal comes from the
  // install.
  EXPECT_EQ(got["found"]["version"], offered_);
  EXPECT_EQ(got["installed"], (Json{{"rejected", "güncelleme imzası doğrulanamadı"}}));
  EXPECT_NE(got["events"].back(), (Json{{"event", "Finished"}}));
  // The refused package must not be left under the name that a good one would get.
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "data" / "ai.mirvak.desktop" / "updates" /
                                       ("mirvak-ai-rerazovu-" + offered_ + ".update")));
  EXPECT_EQ(app_->finish(), 0);
}

}  // namespace
}  // namespace mirvak
