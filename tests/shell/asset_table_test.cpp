/*
 * Checks how AssetTable turns a request path into an asset. An exact path wins, then a folder's
 * own index.html, then the site's /index.html; a table without that last page answers null for
 * what it does not hold.
 */
#include "shell/asset_table.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Sorted by path, as the build writes the table.
const Asset kSite[] = {
    {"/assets/app.js", "text/javascript", {}, 0},  {"/docs/index.html", "text/html", {}, 0},
    {"/docs/index.html.bak", "text/plain", {}, 0}, {"/docs2", "text/plain", {}, 0},
    {"/favicon.svg", "image/svg+xml", {}, 0},      {"/index.html", "text/html", {}, 0},
};

TEST(AssetTable, FindsByExactPathAndFallsBackToThePage) {
  const AssetTable table(kSite);
  struct Case {
    const char* label;
    const char* path;
    const char* found;  // the served asset's path
  };
  // The near misses guard the folder step: "/docs" leads to "/docs/index.html", while "/docs3"
  // shares its letters but names no folder and falls through to the root page.
  const Case cases[] = {
      {"an exact path", "/assets/app.js", "/assets/app.js"},
      {"the page itself", "/index.html", "/index.html"},
      {"the root", "/", "/index.html"},
      {"a folder with its own page", "/docs", "/docs/index.html"},
      {"a folder with a slash", "/docs/", "/docs/index.html"},
      {"a folder with several slashes", "/docs//", "/docs/index.html"},
      {"a name that only starts like a folder", "/doc", "/index.html"},
      {"a name that shares the folder's start", "/docs2", "/docs2"},
      {"an unknown name beside a folder", "/docs3", "/index.html"},
      {"an unknown path", "/settings/profile", "/index.html"},
      {"case counts", "/Assets/App.js", "/index.html"},
      {"a path that only starts like an asset", "/assets/app.js.map", "/index.html"},
      {"the empty path", "", "/index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Asset* asset = table.find(c.path);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, c.found);
  }
}

// The fallback is an entry of the table like the others, so without "/index.html" both "/" and
// that name itself give null.
TEST(AssetTable, WithoutAPageAnUnknownPathFindsNothing) {
  const Asset only_script[] = {{"/app.js", "text/javascript", {}, 0}};
  const AssetTable table(only_script);
  EXPECT_NE(table.find("/app.js"), nullptr);
  EXPECT_EQ(table.find("/"), nullptr);
  EXPECT_EQ(table.find("/index.html"), nullptr);
  // A default-constructed table can be searched too and finds nothing.
  EXPECT_EQ(AssetTable().find("/index.html"), nullptr);
}

}  // namespace
}  // namespace mirvak
