#include <gtest/gtest.h>

#include "shell/app_config.h"

namespace mirvak {
namespace {

const Asset kSite[] = {
    {"/index.html", "text/html", {}, "default-src 'self'"},
    {"/assets/app.js", "text/javascript", {}, ""},
    {"/docs/index.html", "text/html", {}, "default-src 'self'"},
    {"/favicon.svg", "image/svg+xml", {}, ""},
};

TEST(AssetTable, FindsByExactPathAndFallsBackToThePage) {
  const AssetTable table(kSite);
  struct Case {
    const char* label;
    const char* path;
    const char* found;  // the served asset's path
  };
  const Case cases[] = {
      {"an exact path", "/assets/app.js", "/assets/app.js"},
      {"the page itself", "/index.html", "/index.html"},
      {"the root", "/", "/index.html"},
      {"a folder with its own page", "/docs", "/docs/index.html"},
      {"a folder with a slash", "/docs/", "/docs/index.html"},
      {"an unknown path", "/settings/profile", "/index.html"},
      {"case counts", "/Assets/App.js", "/index.html"},
      {"a path that only starts like an asset", "/assets/app.js.map", "/index.html"},
      {"the empty path", "", "/index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Asset* asset = table.find(c.path);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, c.found);
  }
}

TEST(AssetTable, WithoutAPageAnUnknownPathFindsNothing) {
  const Asset only_script[] = {{"/app.js", "text/javascript", {}, ""}};
  const AssetTable table(only_script);
  EXPECT_NE(table.find("/app.js"), nullptr);
  EXPECT_EQ(table.find("/"), nullptr);
  EXPECT_EQ(table.find("/index.html"), nullptr);
  EXPECT_EQ(AssetTable().find("/index.html"), nullptr);
}

}  // namespace
}  // namespace mirvak
