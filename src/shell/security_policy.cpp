/*
 * Builds the content security policy sent with an HTML asset, joining the configured directives
 * with the script hashes shared by all pages and those of the page itself.
 */
#include "shell/app_config.h"

namespace mirvak {

std::string SecurityPolicy::header_text(const std::vector<std::string>& script_sources) const {
  std::string text;
  for (const auto& [directive, sources] : directives) {
    if (!text.empty()) text += "; ";
    text += directive;
    text += ' ';
    text += sources;
    // The sources go only into a configured script-src directive; none is created for them.
    if (directive == "script-src") {
      for (const auto& source : script_sources) {
        text += ' ';
        text += source;
      }
    }
  }
  return text;
}

std::string asset_policy_header(const AppConfig& config, const Asset& asset) {
  // A prefix test, so "text/html; charset=utf-8" counts too; other types get an empty text.
  if (!asset.mime_type.starts_with("text/html")) return {};
  std::vector<std::string> sources = config.assets.global_script_hashes();
  const auto& pages = config.assets.page_script_hashes();
  if (const auto page = pages.find(std::string(asset.path)); page != pages.end()) {
    sources.insert(sources.end(), page->second.begin(), page->second.end());
  }
  return config.policy.header_text(sources);
}

}  // namespace mirvak
