#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One file of the embedded page, served through the shell's asset scheme.
struct Asset {
  std::string_view path;  // "/index.html", "/assets/app.js"
  std::string_view mime_type;
  std::span<const unsigned char> bytes;
  // The Content-Security-Policy header sent with this file; empty for all but HTML pages.
  std::string_view content_security_policy;
};

// The embedded assets, looked up by request path. Immutable once built.
class AssetTable {
 public:
  AssetTable() = default;
  // REQUIRES: `assets` outlives the table.
  explicit AssetTable(std::span<const Asset> assets);

  // The asset of the decoded URL path `path`; when the table lacks it, `path` followed by
  // "/index.html", then "/index.html", so every unknown path of the origin answers the page.
  // Null only when the table has no page either.
  const Asset* find(std::string_view path) const;

  std::size_t size() const { return sorted_.size(); }

 private:
  const Asset* find_exact(std::string_view path) const;

  std::vector<const Asset*> sorted_;  // by path
};

// The application's one window.
struct WindowConfig {
  std::string label;  // "main"
  std::string title;
  std::string page;  // the asset path shown first, without the leading "/"
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string background;  // "#rrggbb", the colour shown before the page paints
};

// The configuration fixed at build time and handed to the shell at start.
struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the data folder and keys the single-instance guard
  WindowConfig window;
  // The shell's own commands ("plugin:app|version") that the page may call; every other
  // "plugin:" call is refused before it runs.
  std::vector<std::string> page_permissions;
  AssetTable assets;
};

}  // namespace mirvak
