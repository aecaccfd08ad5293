#include "app/generated_context.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(GeneratedContext, HoldsTheProductTheWindowAndThePageUnderItsPolicy) {
  auto built = generated_context();
  ASSERT_TRUE(built.has_value());
  const AppConfig& config = *built;
  EXPECT_EQ(config.product_name, "Mirvak AI Verovuzo");
  EXPECT_EQ(config.version, "0.1.4");
  EXPECT_EQ(config.identifier, "ai.mirvak.desktop");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Mirvak AI Verovuzo");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(std::make_pair(config.window.width, config.window.height), std::make_pair(1440, 900));
  EXPECT_EQ(std::make_pair(config.window.min_width, config.window.min_height),
            std::make_pair(1240, 700));
  EXPECT_EQ(config.window.background, "#f5f9f8");

  // The page grants the restart and the updater, never dialogs, the opener or exit.
  const auto& allowed = config.page_permissions;
  for (const char* name : {"plugin:app|version", "plugin:process|restart", "plugin:updater|check",
                           "plugin:updater|download_and_install"}) {
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name;
  }
  for (const auto& name : allowed) {
    EXPECT_FALSE(name.starts_with("plugin:dialog|") || name.starts_with("plugin:opener|") ||
                 name == "plugin:process|exit")
        << name;
  }

  const Asset* page = config.assets.find("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->mime_type.starts_with("text/html"));
  const std::string policy(page->content_security_policy);
  EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("object-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("frame-src 'none'"), std::string::npos) << policy;
  const std::size_t script_at = policy.find("script-src");
  ASSERT_NE(script_at, std::string::npos) << policy;
  const std::string script_src = policy.substr(script_at, policy.find(';', script_at) - script_at);
  EXPECT_TRUE(script_src.starts_with("script-src 'self' 'sha256-")) << policy;
  EXPECT_EQ(script_src.find("unsafe-inline"), std::string::npos) << policy;
  // Every other file goes without a policy of its own.
  for (const char* path : {"/app.js", "/app.css"}) {
    const Asset* asset = config.assets.find(path);
    if (asset != nullptr && asset->path == path) {
      EXPECT_TRUE(asset->content_security_policy.empty()) << path;
    }
  }
}

}  // namespace
}  // namespace mirvak
