/*
 * Checks the configuration generated into the program: product and window data, updater settings,
 * page permissions, the content security policy and the embedded assets. The tests read one shared
 * copy that is built on first use and handed out as const. Expected values are written out or,
 * like the hash of the bridge script, computed afresh, so a configuration that no longer matches
 * the program's code fails here. The last test also unpacks the assets and tries a damaged one.
 */
#include "app/generated_context.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>

#include "base/app_identity.h"
#include "shell/bridge_script.h"

namespace mirvak {
namespace {

// Kept for the whole run, so references and asset pointers taken from it stay valid. If generation
// fails, the expectation reports it and an empty AppConfig takes its place, which avoids
// dereferencing a missing value and leaves the tests to fail on their own checks.
const AppConfig& config() {
  static const AppConfig built = [] {
    auto context = generated_context();
    EXPECT_TRUE(context.has_value());
    return context ? std::move(*context) : AppConfig{};
  }();
  return built;
}

// Gives a script hash in the form a policy's source list uses. SHA-256 yields 32 bytes, which
// EVP_EncodeBlock turns into 44 characters plus a terminating zero, so 64 bytes are enough. The
// returned size does not count the zero.
std::string sha256_source(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[64];
  const int size = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), size) + "'";
}

TEST(GeneratedContext, HoldsTheProductItsWindowAndTheUpdaterSettings) {
  EXPECT_EQ(config().product_name, "Mirvak AI Verovuzo");
  EXPECT_EQ(config().version, MIRVAK_APP_VERSION);
  EXPECT_EQ(config().semantic_version, SemanticVersion::parse(MIRVAK_APP_VERSION));
  EXPECT_EQ(config().identifier, "ai.mirvak.desktop");
  EXPECT_EQ(config().package.name, "mirvak-ai-rerazovu");
  EXPECT_EQ(config().package.authors, std::vector<std::string>{"Mirvak"});
  EXPECT_EQ(config().package.description, "Mirvak AI Verovuzo — yerel-öncelikli hukuk asistanı");

  const WindowConfig& window = config().window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Mirvak AI Verovuzo");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1440, 900));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(1240, 700));
  EXPECT_EQ(window.background, "#f5f9f8");
  EXPECT_EQ(window.title_bar_style, "Overlay");
  EXPECT_TRUE(window.hidden_title);
  // The window's icon: 32 x 32 RGBA, a rounded tile (clear corner, opaque middle).
  ASSERT_EQ(window.icon.size(), 4096u);
  EXPECT_EQ(window.icon[3], 0);
  EXPECT_EQ(window.icon[(16 * 32 + 16) * 4 + 3], 255);
  EXPECT_EQ(config().bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.ico"}));
  for (const auto& icon : config().bundle_icons) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(MIRVAK_SOURCE_DIR) / "config" / icon))
        << icon;
  }

  // The updater's entry, keys in their order: one https manifest endpoint on the fixed path,
  // the public key as the Base64 text of a minisign key file, the passive install mode.
  const Json& updater = config().plugins.at("updater");
  std::vector<std::string> keys;
  for (const auto& [key, value] : updater.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  const std::string endpoint = updater["endpoints"][0];
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/desktop/update.json")) << endpoint;
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(updater["windows"], (Json{{"installMode", "passive"}}));
}

TEST(GeneratedContext, GrantsThePageOnlyTheBuiltInsItUsesInTheMainWindow) {
  const PagePermissions& permissions = config().page_permissions;
  // The two refusals each change one argument of the accepted call, so both the window label and
  // the last flag are shown to matter.
  for (const char* command : {"plugin:app|version", "plugin:updater|check",
                              "plugin:updater|download_and_install", "plugin:process|restart"}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(permissions.allows(command, "main", true));
    EXPECT_FALSE(permissions.allows(command, "second", true));
    EXPECT_FALSE(permissions.allows(command, "main", false));
  }
  // Label and flag are the ones accepted above, so the command name alone decides. The last two
  // names differ from a granted one only by a capital and a trailing space.
  for (const char* command :
       {"plugin:process|exit", "plugin:dialog|open", "plugin:dialog|message",
        "plugin:opener|open_url", "plugin:log|log", "plugin:window|close",
        "plugin:webview|create_webview_window", "plugin:App|version", "plugin:app|version "}) {
    EXPECT_FALSE(permissions.allows(command, "main", true)) << command;
  }
}

TEST(GeneratedContext, ThePagesPolicyIsTheProductionPolicyWithTheScriptHashesAndNoNonce) {
  const Asset* page = config().assets.find_exact("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");

  // The shell's bridge script runs in every page and is admitted by its hash.
  const std::vector<std::string> global = config().assets.global_script_hashes();
  ASSERT_EQ(global, std::vector<std::string>{sha256_source(kBridgeScript)});
  // The opening quote and sha256- take 8 characters, the encoded hash 44 and the closing quote 1.
  EXPECT_EQ(global[0].size(), 53u);
  const auto page_hashes = config().assets.page_script_hashes().find("/index.html");
  ASSERT_NE(page_hashes, config().assets.page_script_hashes().end());
  // The bridge script's hash comes first, then the page's own in their stored order with one space
  // before each, because the header is compared as a single string.
  std::string script_sources = global[0];
  for (const auto& hash : page_hashes->second) script_sources += " " + hash;

  EXPECT_EQ(asset_policy_header(config(), *page),
            "default-src 'self'; script-src 'self' " + script_sources +
                "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; "
                "connect-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'; "
                "frame-src 'none'");

  // The development variant alone lets inline scripts run and reaches the development server.
  const auto sources_of = [](const SecurityPolicy& policy, const std::string& directive) {
    for (const auto& [name, sources] : policy.directives)
      if (name == directive) return sources;
    return std::string("(missing)");
  };
  // No hash appears beside 'unsafe-inline' here, because browsers ignore that keyword once the
  // directive lists a hash or a nonce.
  EXPECT_EQ(sources_of(config().development_policy, "script-src"), "'self' 'unsafe-inline'");
  EXPECT_EQ(sources_of(config().development_policy, "connect-src"),
            "ws://localhost:5173 http://localhost:5173");
  EXPECT_EQ(config().frontend.dev_url, "http://localhost:5173/");

  // Nothing but HTML carries a policy.
  for (const Asset& asset : config().assets.assets()) {
    // Compared by prefix, since the type goes on with the charset.
    if (!asset.mime_type.starts_with("text/html")) {
      EXPECT_EQ(asset_policy_header(config(), asset), "") << asset.path;
    }
  }
}

TEST(GeneratedContext, EveryAssetDecompressesToItsRecordedSize) {
  // Without this, an empty asset list would pass the loop unchecked.
  ASSERT_GT(config().assets.size(), 0u);
  for (const Asset& asset : config().assets.assets()) {
    SCOPED_TRACE(std::string(asset.path));
    // The build's order is the one the lookup bisects by: every file is found by its path.
    EXPECT_EQ(config().assets.find_exact(asset.path), &asset);
    auto body = decompress_asset(asset);
    ASSERT_TRUE(body.has_value()) << body.error().text();
    EXPECT_EQ(body->size(), asset.size);
  }
  const Asset* page = config().assets.find("/");
  ASSERT_NE(page, nullptr);
  auto body = decompress_asset(*page);
  ASSERT_TRUE(body.has_value());
  const std::string text(body->begin(), body->end());
  EXPECT_NE(text.find("<title>Mirvak AI Verovuzo</title>"), std::string::npos) << text;

  // A body cut short is reported, never served half.
  Asset cut = *page;
  cut.body = cut.body.first(cut.body.size() / 2);
  auto broken = decompress_asset(cut);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().text(), "embedded file /index.html is damaged");
}

}  // namespace
}  // namespace mirvak
