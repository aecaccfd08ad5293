#include "shell/gtk/xdg_opener.h"

#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

extern char** environ;

namespace mirvak {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (g_ascii_tolower(text[i]) != prefix[i]) return false;
  }
  return true;
}

Result<void> spawn_xdg_open(const std::string& target) {
  // Both callers make sure the target cannot be read as an option (it starts with a scheme
  // or a "/").
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (error != 0) return AppError::other(std::string("xdg-open: ") + std::strerror(error));
  // Reap the child whenever it ends, without a thread of our own waiting for it.
  g_child_watch_add(
      pid, [](GPid child, int, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return ok();
}

}  // namespace

Result<void> XdgOpener::open_url(const std::string& url) {
  if (!starts_with_ignoring_case(url, "http://") && !starts_with_ignoring_case(url, "https://")) {
    return AppError::other("yalnızca http ve https adresleri açılabilir");
  }
  return spawn_xdg_open(url);
}

Result<void> XdgOpener::reveal_path(const std::filesystem::path& path) {
  if (!path.is_absolute()) return AppError::other("yol mutlak değil: " + path.string());
  return spawn_xdg_open(path.parent_path().string());
}

}  // namespace mirvak
