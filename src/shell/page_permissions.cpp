/*
 * Decides whether a window may call a command: an unlisted command, a remote page on a local-only
 * entry, or a label that no pattern matches is refused.
 */
#include "shell/page_permissions.h"

namespace mirvak {
namespace {

// Glob match where "*" stands for any run of characters; everything else matches itself.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and tries again: "*ab" on "aab" fails at the
      // second "a", resumes at index 1 and matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool PagePermissions::allows(std::string_view command, std::string_view window, bool local) const {
  const auto found = allowed_.find(command);
  if (found == allowed_.end()) return false;
  const PermissionEntry& entry = found->second;
  if (entry.local_only && !local) return false;
  // An entry without windows allows nobody.
  for (const auto& pattern : entry.windows) {
    if (glob_matches(pattern, window)) return true;
  }
  return false;
}

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace mirvak
