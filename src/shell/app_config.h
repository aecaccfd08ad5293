#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "shell/asset_table.h"
#include "shell/page_permissions.h"
#include "shell/semantic_version.h"

namespace mirvak {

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
  // "Overlay": the system's title bar lies over the page where the platform supports that.
  std::string title_bar_style;
  bool hidden_title = false;
  // 32 x 32 RGBA pixels, rows top to bottom; empty for none.
  std::span<const unsigned char> icon;
};

// A content security policy: directives with their sources, in the order they are sent.
struct SecurityPolicy {
  std::vector<std::pair<std::string, std::string>> directives;

  // The header text: "directive sources; directive sources", with `script_sources` appended to
  // script-src.
  std::string header_text(const std::vector<std::string>& script_sources = {}) const;
};

// Package information.
struct PackageInfo {
  std::string name;  // "mirvak-ai-rerazovu"
  std::vector<std::string> authors;
  std::string description;
};

// The front-end build settings.
struct FrontendConfig {
  std::string dist;     // the embedded build output, relative to the configuration folder
  std::string dev_url;  // the development server a development build would load
};

// The configuration fixed at build time and handed to the shell at start.
struct AppConfig {
  std::string product_name;
  std::string version;
  SemanticVersion semantic_version;
  std::string identifier;  // names the data folder and keys the single-instance guard
  PackageInfo package;
  WindowConfig window;
  // Sent with every HTML page of the embedded assets (with the pages' script hashes).
  SecurityPolicy policy;
  // Used only while the page comes from the front-end development server.
  SecurityPolicy development_policy;
  FrontendConfig frontend;
  // The packaging icons, relative to the configuration folder.
  std::vector<std::string> bundle_icons;
  // Each plugin's settings by plugin name ("updater"), keys in their configured order.
  Json plugins = Json::object();
  // The shell's own commands ("plugin:app|version") that the page may call; every other
  // "plugin:" call is refused before it runs.
  PagePermissions page_permissions;
  AssetTable assets;
};

// The Content-Security-Policy header of `asset` as served: for an HTML page the production
// policy with the global script hashes and the page's own; empty for every other file.
std::string asset_policy_header(const AppConfig& config, const Asset& asset);

}  // namespace mirvak
