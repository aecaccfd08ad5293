#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Who may call one of the shell's own commands: windows by label pattern ("*" matches any run
// of characters), from the application's own page only.
struct PermissionEntry {
  std::vector<std::string> windows;
  bool local_only = true;
};

// The shell's own commands ("plugin:updater|check") that pages may call, resolved at build time
// from the application's capability. The application's commands are not listed: the window
// "main" may call every one of them.
class PagePermissions {
 public:
  PagePermissions() = default;
  explicit PagePermissions(std::map<std::string, PermissionEntry, std::less<>> allowed)
      : allowed_(std::move(allowed)) {}

  // Whether the page of window `window` may call `command`; `local` says the page is the
  // application's own (served from the embedded assets), not a remote one.
  bool allows(std::string_view command, std::string_view window, bool local) const;

  const std::map<std::string, PermissionEntry, std::less<>>& allowed() const { return allowed_; }

 private:
  std::map<std::string, PermissionEntry, std::less<>> allowed_;
};

// The text a call refused by the permissions is rejected with.
std::string not_allowed_message(std::string_view command);

}  // namespace mirvak
