// The updater against a real HTTP server on 127.0.0.1 and keys made by minisign.
#include "shell/updater/updater.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/update_server.h"

namespace mirvak {
namespace {

using testing::base64;
using testing::KeyPair;
using testing::read_file_text;
using testing::update_manifest;
using testing::UpdateServer;
using testing::write_file;

// Sets up one signed package, a server that offers it and an empty place for kept updates. A test
// changes the manifest or the package on the server and then runs check() and
// download_and_install() against it.
class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() : key_(temp_.path(), "update"), other_key_(temp_.path(), "other") {
    // 200 KB that no compression shortens: several pieces on the wire.
    for (std::size_t i = 0; package_.size() < 200 * 1024; ++i)
      package_ += static_cast<char>((i * 2654435761u) >> 13);
    // The file must be on disk before the next line, since sign() works on a path. The same bytes
    // are given to the server, so by default the signature matches what is served.
    write_file(temp_.path() / "package.bin", package_);
    signature_ = key_.sign(temp_.path() / "package.bin", "timestamp:1765000000\tfile:package.bin");
    server_.set_package(package_);
  }

  // Builds a new Updater on each call. Tests that call updater() once to check and again to
  // download therefore show that everything the download needs travels in the found update, not in
  // the object.
  Updater updater(const std::string& key_text) const {
    auto settings =
        UpdaterSettings::from_json(Json{{"endpoints", {server_.url("/desktop/update.json")}},
                                        {"pubkey", key_text},
                                        {"windows", {{"installMode", "passive"}}}});
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // The settings are dereferenced right after, so key_text has to be a readable key.
    EXPECT_TRUE(settings.has_value());
    return Updater(*settings, *SemanticVersion::parse("0.1.4"), "mirvak-ai-rerazovu",
                   "linux-x86_64", packages());
  }
  Updater updater() const { return updater(key_.config_text()); }

  std::filesystem::path packages() const { return temp_.path() / "updates"; }
  // Passing an error code keeps a folder that does not exist yet from throwing; the list is then
  // simply empty, which the refusal tests rely on.
  std::vector<std::string> kept_files() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(packages(), error))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // Declared before the keys, which are created inside its path, and so also destroyed after them.
  testing::TempDir temp_;
  KeyPair key_;
  KeyPair other_key_;
  std::string package_;
  std::string signature_;
  UpdateServer server_;
};

// Collects what a download reports, so a test can check the order-free facts: how often it
// started, the size of each piece and whether it finished.
struct Recorded {
  std::vector<std::optional<std::uint64_t>> starts;
  std::vector<std::size_t> chunks;
  int finished = 0;

  // The callbacks capture `this`, so the Recorded object must stay in place and outlive the
  // download that uses them.
  DownloadProgress progress() {
    return {[this](std::optional<std::uint64_t> length) { starts.push_back(length); },
            [this](std::size_t chunk) { chunks.push_back(chunk); }, [this] { ++finished; }};
  }
  std::size_t received() const {
    std::size_t total = 0;
    for (auto chunk : chunks) total += chunk;
    return total;
  }
};

// The two paths serve the same package, once with its length announced and once without. The
// second round runs with the first round's file still in the folder.
TEST_F(UpdaterTest, ANewerVersionIsDownloadedWithProgressVerifiedAndKept) {
  for (const char* path : {"/packages/app.update", "/packages/streamed.update"}) {
    SCOPED_TRACE(path);
    server_.set_manifest(update_manifest("0.2.0", server_.url(path), signature_));
    auto found = updater().check();
    ASSERT_TRUE(found.has_value()) << app_error_message(found.error());
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->version.text(), "0.2.0");
    EXPECT_EQ((*found)->notes, "Yenilikler");
    EXPECT_EQ((*found)->date, "2026-12-01T10:00:00Z");

    Recorded recorded;
    auto kept = updater().download_and_install(**found, recorded.progress());
    ASSERT_TRUE(kept.has_value()) << app_error_message(kept.error());
    // One start (with the length when the server announced it), a report per piece, one end.
    const bool announced = std::string(path) == "/packages/app.update";
    EXPECT_EQ(recorded.starts,
              (std::vector<std::optional<std::uint64_t>>{
                  announced ? std::optional<std::uint64_t>(package_.size()) : std::nullopt}));
    // More than one piece is required, otherwise a single report at the end would pass as
    // progress.
    EXPECT_GT(recorded.chunks.size(), 1u);
    EXPECT_EQ(recorded.received(), package_.size());
    EXPECT_EQ(recorded.finished, 1);
    EXPECT_EQ(*kept, packages() / "mirvak-ai-rerazovu-0.2.0.update");
    EXPECT_EQ(read_file_text(*kept), package_);
    // One file after both rounds: the second download took the place of the first and left no
    // partial file beside it.
    EXPECT_EQ(kept_files(), std::vector<std::string>{"mirvak-ai-rerazovu-0.2.0.update"});
  }
}

// Stands in for the Windows installer, which cannot run here: records what it was handed.
class RecordingHandOver final : public PackageHandOver {
 public:
  explicit RecordingHandOver(bool fails) : fails_(fails) {}
  bool installs() const override { return true; }
  Result<std::filesystem::path> hand_over(const std::filesystem::path& package,
                                          std::string_view install_mode) const override {
    // The bytes are read during the call, so the test sees the package as it was at the hand-over,
    // whatever happens to the file later.
    handed = {package, std::string(install_mode), read_file_text(package)};
    // Fails only after recording, so the failing round can still check what was handed over.
    if (fails_) return AppError::io("installer missing");
    return std::filesystem::path("/installed");
  }
  struct Handed {
    std::filesystem::path package;
    std::string mode;
    std::string bytes;
  };
  // Mutable because hand_over() is const and yet has to record.
  mutable std::optional<Handed> handed;

 private:
  bool fails_;
};

TEST_F(UpdaterTest, TheVerifiedPackageIsHandedOverInThePassiveMode) {
  server_.set_manifest(update_manifest("0.2.0", server_.url("/packages/app.update"), signature_));
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the hand-over fails" : "the hand-over succeeds");
    const RecordingHandOver hand_over(fails);
    auto settings =
        UpdaterSettings::from_json(Json{{"endpoints", {server_.url("/desktop/update.json")}},
                                        {"pubkey", key_.config_text()},
                                        {"windows", {{"installMode", "passive"}}}});
    ASSERT_TRUE(settings.has_value());
    // Built by hand because the fixture's updater() does not pass a hand-over.
    const Updater updater(*settings, *SemanticVersion::parse("0.1.4"), "mirvak-ai-rerazovu",
                          "linux-x86_64", packages(), hand_over);
    auto found = updater.check();
    ASSERT_TRUE(found.has_value() && found->has_value());
    Recorded recorded;
    auto installed = updater.download_and_install(**found, recorded.progress());
    ASSERT_TRUE(hand_over.handed.has_value());
    EXPECT_EQ(hand_over.handed->package, packages() / "mirvak-ai-rerazovu-0.2.0.update");
    EXPECT_EQ(hand_over.handed->mode, "passive");
    EXPECT_EQ(hand_over.handed->bytes, package_);
    if (fails) {
      ASSERT_FALSE(installed.has_value());
      // The hand-over's own error reaches the caller, with the prefix that io errors carry.
      EXPECT_EQ(app_error_message(installed.error()), "Dosya hatası: installer missing");
    } else {
      ASSERT_TRUE(installed.has_value());
      // With an installing hand-over the result is the path it returned, not the path of the
      // package in the updates folder.
      EXPECT_EQ(*installed, "/installed");
    }
  }
}

TEST_F(UpdaterTest, OnlyAVersionAboveTheRunningOneIsOffered) {
  struct Case {
    const char* version;
    bool offered;
  };
  // All are measured against the running 0.1.4. "0.1.10" is above it because 10 > 4 as numbers,
  // "0.1.5-beta.1" because 5 > 4 decides before the pre-release counts, and "0.1.4-rc.1" is below
  // its own release. Build metadata and a leading "v" change nothing.
  const Case cases[] = {
      {"0.1.4", false},      {"v0.1.4", false},        {"0.1.3", false}, {"0.0.99", false},
      {"0.1.4-rc.1", false}, {"0.1.4+build.7", false}, {"0.1.5", true},  {"0.1.5-beta.1", true},
      {"v0.2.0", true},      {"1.0.0", true},          {"0.1.10", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    server_.set_manifest(
        update_manifest(c.version, server_.url("/packages/app.update"), signature_));
    auto found = updater().check();
    // An old version is not an error: the check succeeds and holds an empty optional.
    ASSERT_TRUE(found.has_value()) << app_error_message(found.error());
    EXPECT_EQ(found->has_value(), c.offered);
  }
  // A server that answers "No Content" has nothing to offer either.
  server_.set_manifest("", 204);
  auto none = updater().check();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST_F(UpdaterTest, APackageOrSignatureThatDoesNotCheckOutIsRefusedAndNothingIsKept) {
  std::string changed = package_;
  // Flips a single bit and keeps the length, so only the signature can reveal the change.
  changed[changed.size() / 2] ^= 0x01;
  write_file(temp_.path() / "changed.bin", changed);
  std::string other_comment = signature_;
  // Swaps one character of the trusted comment. The signature over the package bytes still fits;
  // minisign signs the comment separately, and that second signature no longer does.
  other_comment.replace(other_comment.find("timestamp:"), 10, "timestamp-");

  struct Case {
    const char* label;
    std::string served;     // the package the server sends
    std::string signature;  // the signature file the manifest carries
    std::string key;        // the application's update key
  };
  const Case cases[] = {
      {"one changed byte in the package", changed, signature_, key_.config_text()},
      {"the manifest signs another file", package_,
       key_.sign(temp_.path() / "changed.bin", "timestamp:1"), key_.config_text()},
      {"the manifest's signature is by another key", package_,
       other_key_.sign(temp_.path() / "package.bin", "timestamp:1"), key_.config_text()},
      {"the application trusts another key", package_, signature_, other_key_.config_text()},
      {"the trusted comment was changed", package_, other_comment, key_.config_text()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    server_.set_package(c.served);
    server_.set_manifest(
        update_manifest("0.2.0", server_.url("/packages/app.update"), c.signature));
    auto found = updater(c.key).check();
    // The check still succeeds in each case: a signature that is well formed but wrong shows only
    // once the package has been downloaded.
    ASSERT_TRUE(found.has_value() && found->has_value());
    Recorded recorded;
    auto kept = updater(c.key).download_and_install(**found, recorded.progress());
    ASSERT_FALSE(kept.has_value());
    EXPECT_EQ(app_error_message(kept.error()), "güncelleme imzası doğrulanamadı");
    // The end is never reported for a refused package, so a page that waits for it cannot take the
    // download as complete.
    EXPECT_EQ(recorded.finished, 0);
    // The cases share one folder, so a file left by an earlier case would show up here as well.
    EXPECT_EQ(kept_files(), std::vector<std::string>{});
  }
}

TEST_F(UpdaterTest, UnreadableManifestsAndUnreachableServersAreReported) {
  const std::string package_url = server_.url("/packages/app.update");
  struct Case {
    const char* label;
    std::string manifest;
    int status;
    const char* message;  // or its start
  };
  // Each of these fails in check(), before a package is requested. "imza" is refused here because
  // it cannot be read as a signature file at all, unlike the wrong but readable signatures of the
  // test above.
  const Case cases[] = {
      {"not JSON", "<html>", 200, "güncelleme bildirimi okunamadı: JSON nesnesi değil"},
      {"nested past the limit",
       "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", 200,
       "güncelleme bildirimi okunamadı: JSON nesnesi değil"},
      {"no version", R"({"platforms": {}})", 200, "güncelleme bildirimi okunamadı: sürüm yok"},
      {"an invalid version", update_manifest("0.2", package_url, signature_), 200,
       "güncelleme bildirimi okunamadı: sürüm geçersiz: 0.2"},
      {"no package for this platform",
       update_manifest("0.2.0", package_url, signature_, "windows-x86_64"), 200,
       "güncelleme bildiriminde bu platform için paket yok"},
      {"a signature that is no signature file", update_manifest("0.2.0", package_url, "imza"), 200,
       "güncelleme imzası okunamadı"},
      {"the server's failure", "", 404, "Sunucu isteği geri çevirdi (404 Not Found)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    server_.set_manifest(c.manifest, c.status);
    auto found = updater().check();
    ASSERT_FALSE(found.has_value());
    // Only the start is compared, which leaves room for further detail after the expected text.
    EXPECT_TRUE(app_error_message(found.error()).starts_with(c.message))
        << app_error_message(found.error());
  }

  // A package whose server is gone.
  server_.set_manifest(
      update_manifest("0.2.0", "http://127.0.0.1:1/packages/app.update", signature_));
  // The manifest is fine and only names the package's address, so the check passes and the failure
  // belongs to the download.
  auto found = updater().check();
  ASSERT_TRUE(found.has_value() && found->has_value());
  Recorded recorded;
  auto kept = updater().download_and_install(**found, recorded.progress());
  ASSERT_FALSE(kept.has_value());
  EXPECT_EQ(kept.error().kind(), AppError::Kind::Network);
  // Without a response there is no start to report, not even one of unknown length.
  EXPECT_TRUE(recorded.starts.empty());
  EXPECT_EQ(kept_files(), std::vector<std::string>{});
}

TEST(UpdaterSettings, TheKeyMustBeAMinisignPublicKeyFile) {
  const std::string valid =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRDBEMEMxNDA1N0M4RDFCQwpSV1M4MGNoWFFN"
      "SFEwRjljMk1SZmZJUWI5Rm9iNHBmajRiSmxIeEl2TytyV1hEOXNLUVI4cjkzcwo=";
  const std::string key_line = "RWS80chXQMHQ0F9c2MRffIQb9Fob4pfj4bJlHxIvO+rWXD9sKQR8r93s";
  struct Case {
    const char* label;
    std::string text;
    bool valid;
  };
  // The accepted form is Base64 around the whole two-line file; leaving out the encoding, the
  // comment line or the end of the key is refused. The cut at 148 is a multiple of four, so the
  // text still consists of whole Base64 groups and only its content is short. The last case
  // differs from key_line in its second character alone.
  const Case cases[] = {
      {"the key file", valid, true},
      {"the key line alone", key_line, false},
      {"the key file as text, not Base64", "untrusted comment: x\n" + key_line + "\n", false},
      {"a cut key", valid.substr(0, 148), false},
      {"no comment line", base64(key_line + "\n"), false},
      {"a signature algorithm in place of the key's",
       base64("untrusted comment: x\nRUS80chXQMHQ0F9c2MRffIQb9Fob4pfj4bJlHxIvO+rWXD9sKQR8r93s\n"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // No "windows" entry is given, so the valid case also shows that the settings can be read
    // without one.
    auto settings = UpdaterSettings::from_json(
        Json{{"endpoints", {"https://x.test/desktop/update.json"}}, {"pubkey", c.text}});
    EXPECT_EQ(settings.has_value(), c.valid);
    // error() may be read only on a refusal, and each kind of bad key gives the same message.
    if (!c.valid) {
      EXPECT_EQ(app_error_message(settings.error()), "güncelleme anahtarı okunamadı");
    }
  }
}

}  // namespace
}  // namespace mirvak
